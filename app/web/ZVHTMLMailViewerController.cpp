#include "ZVHTMLMailViewerController.h"

#include "MailMessageParser.h"

#include "ApplicationLogging.h"

#include "ZVServices.h"
#include "ZVScroller.h"
#include "ZVURLAdditions.h"
#include "ZVView.h"
#include "ZVWorkspace.h"

#include "foundation/HttpClient.h"
#include "foundation/MainThread.h"
#include "foundation/Operation.h"
#include "foundation/OperationQueue.h"
#include "ui/Alert.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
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

} // namespace

// Serves each viewer's page under x-zarvel-mail:<token>.
class ZVHTMLMailSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    static ZVHTMLMailSchemeHandler &shared()
    {
        static auto *handler = new ZVHTMLMailSchemeHandler;
        return *handler;
    }

    void add(const QString &token, ZVHTMLMailViewerController *viewer)
    {
        _viewers.insert(token, viewer);
    }
    void remove(const QString &token) { _viewers.remove(token); }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        ZVHTMLMailViewerController *viewer = _viewers.value(job->requestUrl().path());
        if (!viewer) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        ++viewer->_pageRequests;
        // The scrollers' style and the charset in front of the mail's own HTML.
        QByteArray page = QByteArrayLiteral("<meta charset=\"utf-8\"><style>")
                          + ZVScroller::webStyleSheet().toUtf8() + QByteArrayLiteral("</style>")
                          + viewer->HTMLData();
        auto *buffer = new QBuffer(job);
        buffer->setData(page);
        buffer->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html"), buffer);
    }

private:
    QHash<QString, QPointer<ZVHTMLMailViewerController>> _viewers;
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
    auto *view = new ZVView;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _webView = new QWebEngineView(view);
    _webView->setObjectName(QStringLiteral("mailWebView"));
    auto *page = new MailPage(this, _webView);
    _webView->setPage(page);
    layout->addWidget(_webView);
    setView(view);
    _viewObject = view;
    view->installEventFilter(this);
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
        const QByteArray location = response.headers.value(QByteArrayLiteral("Location"));
        if (response.statusCode >= 300 && response.statusCode < 400 && !location.isEmpty())
            target = url.resolved(QUrl::fromEncoded(location));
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
