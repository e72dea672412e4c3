#pragma once

#include "MailMessageParser.h"
#include "ZVController.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class QWebEngineView;

// A saved newsletter (a mail file) shown in a browser tab: the message's text/html part (or
// the last text/html part of its multiparts, in document order), decoded by its charset. The
// page is loaded once, when the tab first comes on screen, from a scheme of our own (an
// opaque origin) with JavaScript, plugins and file access off and the dark scrollers' style
// sheet linked in front; the sheet is held until the page has arrived whole, so that the page
// is laid out once. A clicked store link (a release, chart, artist or label page) opens that
// item in the browser; any other http(s) link is first asked, on a worker, where it redirects
// to (one hop, no cookies, no body): to a store item it opens the item, otherwise the link
// goes to the user's web browser, as mailto links do. The page itself never navigates away.
// The mail file is parsed on a worker (open()); the viewer is made once it has an HTML part.
// Lives as long as its tab. Main thread only.
class ZVHTMLMailViewerController : public ZVController
{
    Q_OBJECT

public:
    // The scheme the pages are served under.
    static const QString kPageScheme;

    using Parsed = MailMessageParser::Parsed;

    // Parses the mail file on a worker and returns at once. With an HTML part, show is later
    // called on the main thread with a new viewer (the caller's from then on); without one the
    // user is told, and an unreadable file says nothing.
    static void open(const QString &path, std::function<void(ZVHTMLMailViewerController *)> show);
    // A viewer of a parsed mail.
    explicit ZVHTMLMailViewerController(const Parsed &parsed, QObject *parent = nullptr);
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

    // What the parser finds in a file, without a window: for tools and benchmarks.
    static Parsed parseFile(const QString &path);
    // The warning for a mail without an HTML part.
    static void tellNoHTMLContent(const QString &subject);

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
