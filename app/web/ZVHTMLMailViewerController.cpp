#include "ZVHTMLMailViewerController.h"

#include "MailMessageParser.h"

#include "ApplicationLogging.h"

#include "ZVScroller.h"
#include "ZVServices.h"
#include "ZVURLAdditions.h"
#include "ZVView.h"
#include "ZVWebViewFill.h"
#include "ZVWorkspace.h"

#include "foundation/HttpClient.h"
#include "foundation/HttpRedirect.h"
#include "foundation/MainThread.h"
#include "foundation/Operation.h"
#include "foundation/OperationQueue.h"
#include "ui/Alert.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QIODevice>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <atomic>
#include <cstring>
#include <utility>

const QString ZVHTMLMailViewerController::kPageScheme = QStringLiteral("x-zarvel-mail");

namespace {

// Schemes must be known before the web engine starts: at the application object's creation.
void registerPageScheme()
{
    QWebEngineUrlScheme scheme(ZVHTMLMailViewerController::kPageScheme.toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}
Q_COREAPP_STARTUP_FUNCTION(registerPageScheme)

// Mail files are parsed here, one at a time, never on the main thread.
zv::OperationQueue &parsingQueue()
{
    // Lives for the process; drained at quit with every other queue.
    static auto *queue = new zv::OperationQueue(1, QStringLiteral("newsletters"));
    return *queue;
}

zv::OperationQueue &probeQueue()
{
    // Lives for the process; drained at quit with every other queue.
    static auto *queue = new zv::OperationQueue(2, QStringLiteral("newsletter links"));
    return *queue;
}

bool isWebURL(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// A page's bytes as the web engine reads them: a short head in front of the mail's HTML, read
// from both without joining them (each is shared, not copied). The engine reads it on its own
// thread; `delivered` runs on the main thread once, when the last byte has been read or the
// engine let go of the page before that (in `context`'s thread; the context must outlive
// the device).
class MailPageDevice : public QIODevice
{
public:
    MailPageDevice(QByteArray head, QByteArray body, std::function<void()> delivered,
                   QObject *context)
        : _head(std::move(head))
        , _body(std::move(body))
        , _delivered(std::move(delivered))
        , _context(context)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~MailPageDevice() override { tellDelivered(); }

    bool isSequential() const override { return false; }
    qint64 size() const override { return _head.size() + _body.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 at = pos();
        qint64 done = 0;
        for (const QByteArray *part : {&_head, &_body}) {
            if (at >= part->size()) {
                at -= part->size();
                continue;
            }
            const qint64 count = std::min(maxSize - done, part->size() - at);
            std::memcpy(data + done, part->constData() + at, size_t(count));
            done += count;
            at = 0;
            if (done == maxSize)
                break;
        }
        if (pos() + done >= size())
            tellDelivered();
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void tellDelivered()
    {
        if (_told.exchange(true))
            return;
        QMetaObject::invokeMethod(_context, _delivered, Qt::QueuedConnection);
    }

    const QByteArray _head;
    const QByteArray _body;
    const std::function<void()> _delivered;
    QObject *const _context;
    std::atomic<bool> _told{false};
};

} // namespace

// Serves each viewer's page under x-zarvel-mail:<token>, and the scrollers' style sheet that
// the page links to under x-zarvel-mail:<token>/scrollers.css. A style sheet that the page's
// head links to holds the page's rendering until it arrives; the sheet is answered only once
// the page's bytes have all been handed to the engine. Without it the engine lays the page out
// again after every slice of it that arrives (a long table each time: seconds for a few
// megabytes); with it the page is laid out once, as when it is read from a file.
class ZVHTMLMailSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    static ZVHTMLMailSchemeHandler &shared()
    {
        static auto *handler = new ZVHTMLMailSchemeHandler;
        return *handler;
    }

    static QString styleSheetPath(const QString &token)
    {
        return token + QStringLiteral("/scrollers.css");
    }

    void add(const QString &token, ZVHTMLMailViewerController *viewer)
    {
        _pages.insert(token, Page{viewer, 0, {}});
    }
    void remove(const QString &token)
    {
        if (!_pages.contains(token))
            return;
        Page page = _pages.take(token);
        answerStyleSheets(page);
    }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QString path = job->requestUrl().path();
        const QString token = path.section(QLatin1Char('/'), 0, 0);
        auto page = _pages.find(token);
        if (page == _pages.end() || !page->viewer) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        if (path == styleSheetPath(token)) {
            page->heldStyleSheets.append(job);
            if (page->delivering == 0)
                answerStyleSheets(*page);
            return;
        }
        if (path != token) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        ZVHTMLMailViewerController *viewer = page->viewer;
        ++viewer->_pageRequests;
        ++page->delivering;
        // The charset is the reply's; the scrollers' style sheet is linked in front of the
        // mail's own HTML.
        const QByteArray head = QByteArrayLiteral("<link rel=\"stylesheet\" href=\"")
                                + ZVHTMLMailViewerController::kPageScheme.toLatin1() + ':'
                                + styleSheetPath(token).toUtf8() + QByteArrayLiteral("\">");
        auto *device = new MailPageDevice(
            head, viewer->HTMLData(), [this, token] { pageDelivered(token); }, this);
        device->setParent(job);
        job->reply(QByteArrayLiteral("text/html; charset=utf-8"), device);
    }

private:
    struct Page
    {
        QPointer<ZVHTMLMailViewerController> viewer;
        int delivering = 0; // page requests whose bytes the engine is still reading
        QList<QPointer<QWebEngineUrlRequestJob>> heldStyleSheets;
    };

    void pageDelivered(const QString &token)
    {
        auto page = _pages.find(token);
        if (page != _pages.end() && --page->delivering == 0)
            answerStyleSheets(*page);
    }

    void answerStyleSheets(Page &page)
    {
        const QList<QPointer<QWebEngineUrlRequestJob>> jobs
            = std::exchange(page.heldStyleSheets, {});
        for (const QPointer<QWebEngineUrlRequestJob> &job : jobs) {
            if (!job)
                continue; // the engine gave up on it
            auto *buffer = new QBuffer(job);
            buffer->setData(styleSheet());
            buffer->open(QIODevice::ReadOnly);
            job->reply(QByteArrayLiteral("text/css; charset=utf-8"), buffer);
        }
    }

    static QByteArray styleSheet()
    {
        static const QByteArray sheet = ZVScroller::webStyleSheet().toUtf8();
        return sheet;
    }

    QHash<QString, Page> _pages;
};

namespace {

// Mail pages: no scripts, no plugins, no file access; one profile that keeps nothing.
QWebEngineProfile *mailProfile()
{
    static QWebEngineProfile *profile = [] {
        auto *p = new QWebEngineProfile(QCoreApplication::instance());
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        p->installUrlSchemeHandler(ZVHTMLMailViewerController::kPageScheme.toLatin1(),
                                   &ZVHTMLMailSchemeHandler::shared());
        QWebEngineSettings *settings = p->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
        return p;
    }();
    return profile;
}

class MailPage : public QWebEnginePage
{
public:
    MailPage(ZVHTMLMailViewerController *viewer, QObject *parent)
        : QWebEnginePage(mailProfile(), parent)
        , _viewer(viewer)
    {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool) override
    {
        if (type == NavigationTypeLinkClicked) {
            if (_viewer)
                _viewer->handleURLRequest(url, true);
            return false;
        }
        if ((type == NavigationTypeOther || type == NavigationTypeRedirect) && isWebURL(url)) {
            if (_viewer)
                _viewer->handleURLRequest(url, false);
            return false;
        }
        return true;
    }

    // A request for a new window is taken in place: its address goes through the same
    // link handling, and the page that would have held it goes again.
    QWebEnginePage *createWindow(WebWindowType) override;

private:
    QPointer<ZVHTMLMailViewerController> _viewer;
};

// Catches the address of a new-window request and hands it to the viewer as a click.
class MailNewWindowCatcher : public QWebEnginePage
{
public:
    MailNewWindowCatcher(ZVHTMLMailViewerController *viewer, QObject *parent)
        : QWebEnginePage(mailProfile(), parent)
        , _viewer(viewer)
    {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || url.isEmpty() || url.scheme() == QLatin1String("about"))
            return false;
        if (_viewer && !_taken)
            _viewer->handleURLRequest(url, true);
        _taken = true;
        deleteLater();
        return false;
    }

private:
    QPointer<ZVHTMLMailViewerController> _viewer;
    bool _taken = false;
};

QWebEnginePage *MailPage::createWindow(WebWindowType)
{
    return new MailNewWindowCatcher(_viewer, this);
}

} // namespace

// --- the viewer -----------------------------------------------------------------------------

void ZVHTMLMailViewerController::open(const QString &path,
                                      std::function<void(ZVHTMLMailViewerController *)> show)
{
    parsingQueue().addOperation(zv::BlockOperation::create([path, show = std::move(show)] {
        auto parsed = std::make_shared<const Parsed>(MailMessageParser::parseFile(path));
        zv::runOnMainThread(
            [parsed, show] {
                if (!parsed->ok)
                    return;
                if (!parsed->hasHTML) {
                    tellNoHTMLContent(parsed->subject);
                    return;
                }
                show(new ZVHTMLMailViewerController(*parsed));
            },
            false);
    }));
}

void ZVHTMLMailViewerController::tellNoHTMLContent(const QString &subject)
{
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(
        tr("The mail with the subject \"%1\" does not contain any HTML content.").arg(subject));
    alert.addButton(tr("OK"));
    alert.runModal();
}

ZVHTMLMailViewerController::Parsed ZVHTMLMailViewerController::parseFile(const QString &path)
{
    return MailMessageParser::parseFile(path);
}

ZVHTMLMailViewerController::ZVHTMLMailViewerController(const Parsed &parsed, QObject *parent)
    : ZVController(parent)
    , _token(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    _webView = zvFillViewWithWebView(this, QStringLiteral("mailWebView"),
                                     [this](QWebEngineView *web) { return new MailPage(this, web); });
    QWebEnginePage *page = _webView->page();
    _viewObject = view();
    view()->installEventFilter(this);
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        _isLoading = true;
        startTask(QStringLiteral("page"));
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
        _isLoading = false;
        _isWebViewLoaded = true;
        finishTask(QStringLiteral("page"));
    });
    ZVHTMLMailSchemeHandler::shared().add(_token, this);
    awakeFromNib();
    _title = parsed.subject;
    setStatus(_title);
    _HTMLData = parsed.html;
    _hasHTMLContent = parsed.hasHTML;
}

ZVHTMLMailViewerController::~ZVHTMLMailViewerController()
{
    ZVHTMLMailSchemeHandler::shared().remove(_token);
}

void ZVHTMLMailViewerController::viewDidMoveToSuperview(ZVView *view)
{
    ZVController::viewDidMoveToSuperview(view);
    loadPageIfShown();
}

bool ZVHTMLMailViewerController::eventFilter(QObject *watched, QEvent *event)
{
    // Compared by address: during its destruction the view is no longer a ZVView.
    if (watched == _viewObject && event->type() == QEvent::Show)
        QMetaObject::invokeMethod(
            this, [this] { loadPageIfShown(); }, Qt::QueuedConnection);
    return ZVController::eventFilter(watched, event);
}

void ZVHTMLMailViewerController::loadPageIfShown()
{
    ZVView *shown = view();
    if (!_hasHTMLContent || _isWebViewLoaded || _isLoading || !shown || !shown->parentWidget()
        || !shown->isVisible())
        return;
    _isLoading = true;
    QUrl url;
    url.setScheme(kPageScheme);
    url.setPath(_token);
    _webView->load(url);
}

// --- links ----------------------------------------------------------------------------------

bool ZVHTMLMailViewerController::processURL(const QUrl &url)
{
    if (!isWebURL(url))
        return false;
    const ZVObjectPtr item = representedItem(url);
    if (!item)
        return false;
    ZVServices::showObject(item, true);
    return true;
}

void ZVHTMLMailViewerController::handleURLRequest(const QUrl &url, bool clicked)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
        if (clicked)
            ZVWorkspace::openLinkURL(url);
        return;
    }
    if (!isWebURL(url) || processURL(url))
        return;
    // Where does it lead? One hop, no cookies, no body.
    QPointer<ZVHTMLMailViewerController> self(this);
    probeQueue().addOperation(zv::BlockOperation::create([self, url, clicked] {
        zv::HttpRequest request(url);
        request.followRedirects = false;
        request.maxBodyBytes = 0;
        request.deadline = std::chrono::seconds(15);
        const zv::HttpResponse response = zv::HttpClient::send(request);
        QUrl target;
        if (zv::isHttpRedirect(response.statusCode, response.headers))
            target = zv::httpRedirectTarget(url, response.headers);
        zv::runOnMainThread(
            [self, url, target, clicked] {
                if (!self)
                    return;
                if (target.isValid() && self->processURL(target))
                    return;
                if (clicked)
                    ZVWorkspace::openLinkURL(url);
            },
            false);
    }));
}
