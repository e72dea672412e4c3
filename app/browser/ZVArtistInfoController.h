#pragma once

#include "ZVArtistInfoSection.h"

#include "LFMAccessor.h"
#include "LFMEvent.h"
#include "LFMImage.h"
#include "ZVAccessorDelegate.h"
#include "ZVStoreLinkSearches.h"

#include <QList>
#include <QPointer>

#include <memory>

class QStandardItemModel;
class ZVArtistHtmlView;
class ZVSearchAccessor;
class ZVSplitView;

namespace zv {
class CoverFlowView;
class OperationQueue;
}

// The artist page's "Info" section: the page from "info.html" with the Last.fm artist, its
// coming events and its similar artists, over a collapsible pane with a cover flow of the
// artist's Last.fm pictures. setArtist fetches the pictures, events and similar artists; the
// page is rendered again after each answer with what has arrived. Pictures load on the
// component's own queue once its view is shown. Links to artists and labels search the store
// and open the match; web links go to the desktop's opener; the page itself never navigates.
// The page is drawn as rich text (ZVArtistHtmlView): the section starts no web engine, and
// leaves nothing behind when it goes. Main thread only.
class ZVArtistInfoController : public ZVArtistInfoSection,
                               public LFMAccessorDelegate,
                               public ZVAccessorDelegate
{
    Q_OBJECT

public:
    explicit ZVArtistInfoController(QObject *parent = nullptr);
    ~ZVArtistInfoController() override;

    LFMArtistPtr artist() const override { return _artist; }
    void setArtist(const LFMArtistPtr &artist) override;
    LFMEventList events() const { return _events; }
    LFMImageList images() const { return _images; }
    LFMArtistList similarArtists() const { return _similarArtists; }

    void clear() override;
    void cancel() override;
    void makeActive() override;
    void loadImageRepresentationsInBackground();
    bool hasLoadedImageRepresentations() const { return _hasLoadedImageRepresentations; }

    // What a clicked link does (the page's link handler).
    void openLink(const QUrl &url);
    void searchForArtistWithName(const QString &name);
    void searchForLabelWithName(const QString &name);

    void lfmAccessorDidFinish(LFMAccessor *accessor, const QVariant &result) override;
    void lfmAccessorDidFail(LFMAccessor *accessor, const zv::Error &error) override;
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

    ZVSplitView *splitView() const { return _splitView; }
    ZVArtistHtmlView *contentWebView() const { return _contentWebView; }
    QStandardItemModel *imagesController() const { return _imagesController; }
    zv::CoverFlowView *imagesCoverFlow() const { return _imagesCoverFlow; }
    // The HTML last rendered (empty before the first rendering).
    QString renderedHtml() const;

private:
    void processTemplate();
    void searchDidStart();
    void cancelClients();

    ZVSplitView *_splitView = nullptr;
    ZVArtistHtmlView *_contentWebView = nullptr;
    QString _html;
    QStandardItemModel *_imagesController = nullptr;
    zv::CoverFlowView *_imagesCoverFlow = nullptr;
    LFMArtistPtr _artist;
    bool _hasLoadedImageRepresentations = false;
    QPointer<LFMAccessor> _imagesAccessor;
    QPointer<LFMAccessor> _eventsAccessor;
    QPointer<LFMAccessor> _similarAccessor;
    LFMEventList _events;
    LFMImageList _images;
    LFMArtistList _similarArtists;
    std::unique_ptr<zv::OperationQueue> _queue;
    std::shared_ptr<std::atomic<bool>> _loadsCancelled;
    ZVStoreLinkSearches _searches{this};
};
