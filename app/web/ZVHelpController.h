#pragma once

#include "ZVController.h"

#include <QString>
#include <QUrl>

class QWebEngineView;

// The help book: a few pages of ours in the resources ("html/help/"), shown in one browser
// tab. Links between its pages stay in the tab; links out go to the desktop's opener.
class ZVHelpController : public ZVController
{
    Q_OBJECT

public:
    // Opens the book at the anchor (letters, digits, "-" and "_"; anything else opens the
    // start) in its tab, made active; the open tab is reused.
    static ZVHelpController *openHelpAnchor(const QString &anchor);
    // The address of the anchor in the book.
    static QUrl urlForAnchor(const QString &anchor);

    explicit ZVHelpController(QObject *parent = nullptr);
    ~ZVHelpController() override;

    QWebEngineView *webView() const { return _webView; }
    void showAnchor(const QString &anchor);

private:
    QWebEngineView *_webView = nullptr;
};
