#pragma once

#include "ZVController.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWebEngineView;

// A saved newsletter (a mail file) shown in a browser tab: the message's text/html part (or
// the last text/html part of its multiparts, in document order), decoded by its charset. The
// page is loaded once, when the tab first comes on screen, from a scheme of our own (an
// opaque origin) with JavaScript, plugins and file access off and the dark scrollers' style
// sheet in front. A clicked store link (a release, chart, artist or label page) opens that
// item in the browser; any other http(s) link is first asked, on a worker, where it redirects
// to (one hop, no cookies, no body): to a store item it opens the item, otherwise the link
// goes to the user's web browser, as mailto links do. The page itself never navigates away.
// Lives as long as its tab. Main thread only.
class ZVHTMLMailViewerController : public ZVController
{
    Q_OBJECT

public:
    // The scheme the pages are served under.
    static const QString kPageScheme;

    // Parses the file; without an HTML part the user is told (an unreadable file says
    // nothing) and hasHTMLContent() stays false.
    explicit ZVHTMLMailViewerController(const QString &path, QObject *parent = nullptr);
    ~ZVHTMLMailViewerController() override;

    bool hasHTMLContent() const { return _hasHTMLContent; }
    // The mail's subject.
    QString title() const { return _title; }
    // The HTML part, in UTF-8.
    QByteArray HTMLData() const { return _HTMLData; }
    bool isWebViewLoaded() const { return _isWebViewLoaded; }
    QWebEngineView *webView() const { return _webView; }
    // How many times the page has been asked of the scheme (the test of "once").
    int pageRequestCount() const { return _pageRequests; }

    // What the parser found, without a window: for tools and benchmarks.
    struct Parsed
    {
        bool ok = false; // the file was read and parsed
        QString subject;
        bool hasHTML = false;
        QByteArray html; // UTF-8
    };
    static Parsed parseFile(const QString &path);
    static Parsed parseData(const QByteArray &data);

    void viewDidMoveToSuperview(ZVView *view) override;

    // A link of the page: a store item opens in the browser, anything else is probed
    // (clicked links only go to the user's browser when they lead to no store item).
    void handleURLRequest(const QUrl &url, bool clicked);
    // Opens the store item the URL names; false when it names none.
    bool processURL(const QUrl &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ZVHTMLMailSchemeHandler;
    void loadFile(const QString &path);
    void loadPageIfShown();

    bool _hasHTMLContent = false;
    QString _title;
    QByteArray _HTMLData;
    bool _isWebViewLoaded = false;
    bool _isLoading = false;
    int _pageRequests = 0;
    QString _token;
    QWebEngineView *_webView = nullptr;
    const QObject *_viewObject = nullptr;
};
