#pragma once

#include "ZVArtistBioWindow.h"

#include "LFMArtist.h"
#include "ZVAccessorDelegate.h"
#include "ZVStoreLinkSearches.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class ZVArtistHtmlView;
class ZVProgressIndicator;
class ZVSearchAccessor;

// The biography window: the artist's Last.fm biography from "bio.html" on a dark, grained
// background (drawn as rich text, without a web engine), with a spinner until the page has
// loaded. Links to artists and labels search
// the store and open the match (an alert when there is none); web links go to the desktop's
// opener. The artist page shows and places the window; it tells windowWillClose when it
// closes. Name searches end with the window. Main thread only.
class ZVArtistBioController : public ZVArtistBioWindow, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    explicit ZVArtistBioController(const LFMArtistPtr &artist, QObject *parent = nullptr);
    ~ZVArtistBioController() override;

    LFMArtistPtr artist() const { return _artist; }
    QWidget *window() const override { return _window; }
    QWidget *containerView() const { return _containerView; }
    ZVArtistHtmlView *contentWebView() const { return _contentWebView; }
    ZVProgressIndicator *progressIndicator() const { return _progressIndicator; }

    void close() override;
    void openLink(const QUrl &url);
    void searchForArtistWithName(const QString &name);
    void searchForLabelWithName(const QString &name);

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void processTemplate();
    void cancelSearches();
    // A message over the window, with an OK button.
    void showAlert(const QString &message);

    LFMArtistPtr _artist;
    QPointer<QWidget> _window;
    QWidget *_containerView = nullptr;
    ZVArtistHtmlView *_contentWebView = nullptr;
    ZVProgressIndicator *_progressIndicator = nullptr;
    ZVStoreLinkSearches _searches{this};
};
