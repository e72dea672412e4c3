#include "ZVHTMLMailViewerController.h"

#include "ApplicationLogging.h"

#include "ZVKitServices.h"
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
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QStringDecoder>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <gmime/gmime.h>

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

constexpr qint64 kMaxMailBytes = 64 * 1024 * 1024;

zv::OperationQueue &probeQueue()
{
    // Lives for the process; drained at quit with every other queue.
    static auto *queue = new zv::OperationQueue(2, QStringLiteral("newsletter links"));
    return *queue;
}

QByteArray decodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream *out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, out);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    QByteArray data(reinterpret_cast<const char *>(bytes->data), int(bytes->len));
    g_object_unref(out);
    return data;
}

// The part's text in UTF-8, read by its charset (UTF-8 when it names none or an unknown one).
QByteArray htmlOfPart(GMimeObject *object)
{
    const QByteArray raw = decodedContent(GMIME_PART(object));
    const char *charset = g_mime_object_get_content_type_parameter(object, "charset");
    if (!charset || !*charset)
        return raw;
    QStringDecoder decoder(charset);
    if (!decoder.isValid())
        return raw;
    const QString text = decoder.decode(raw);
    return text.toUtf8();
}

bool isHTMLPart(GMimeObject *object)
{
    return GMIME_IS_PART(object)
           && g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", "html");
}

// Depth first, in document order: the last text/html part wins.
void findLastHTML(GMimeObject *object, QByteArray *html, bool *found)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            findLastHTML(g_mime_multipart_get_part(multipart, i), html, found);
    } else if (isHTMLPart(object)) {
        *html = htmlOfPart(object);
        *found = true;
    }
}

void initMime()
{
    static const bool initialized = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(initialized);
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

// --- parsing --------------------------------------------------------------------------------

ZVHTMLMailViewerController::Parsed ZVHTMLMailViewerController::parseData(const QByteArray &data)
{
    initMime();
    Parsed parsed;
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(data.constData(), gsize(data.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (!message)
        return parsed;
    parsed.ok = true;
    parsed.subject = QString::fromUtf8(g_mime_message_get_subject(message));
    GMimeObject *top = g_mime_message_get_mime_part(message);
    if (top && isHTMLPart(top)) {
        parsed.html = htmlOfPart(top);
        parsed.hasHTML = true;
    } else if (top && GMIME_IS_MULTIPART(top)) {
        findLastHTML(top, &parsed.html, &parsed.hasHTML);
    }
    g_object_unref(message);
    return parsed;
}

ZVHTMLMailViewerController::Parsed ZVHTMLMailViewerController::parseFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxMailBytes)
        return {};
    return parseData(file.readAll());
}

// --- the viewer -----------------------------------------------------------------------------

ZVHTMLMailViewerController::ZVHTMLMailViewerController(const QString &path, QObject *parent)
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
    loadFile(path);
}

ZVHTMLMailViewerController::~ZVHTMLMailViewerController()
{
    ZVHTMLMailSchemeHandler::shared().remove(_token);
}

void ZVHTMLMailViewerController::loadFile(const QString &path)
{
    const Parsed parsed = parseFile(path);
    if (!parsed.ok)
        return;
    _title = parsed.subject;
    setStatus(_title);
    if (parsed.hasHTML) {
        _HTMLData = parsed.html;
        _hasHTMLContent = true;
        return;
    }
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(
        tr("The mail with the subject \"%1\" does not contain any HTML content.").arg(_title));
    alert.addButton(tr("OK"));
    alert.runModal();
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
    ZVKitServices::showObject(item, true);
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
