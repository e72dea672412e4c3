/*
 * Shows the welcome page and lets its script start five operations of the application. A call on
 * window.Controller becomes a DOM event, which a script in a separate world checks against its
 * list of names and passes over the web channel to ZVWelcomeBridge; the bridge then runs the
 * matching function of the controller's Targets. awakeFromNib() puts the channel and the scripts
 * in place before it loads the page.
 */
#include "ZVWelcomeController.h"

#include "ZVHelpController.h"
#include "ZVLocalWebPage.h"
#include "ZVActions.h"

#include "ZVDownloadController.h"
#include "ZVPreferencesController.h"
#include "ZVScroller.h"
#include "ZVView.h"
#include "ZVWebViewFill.h"

#include "ui/Responder.h"

#include <QFile>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The script world of the channel: the page's own scripts run in the main world and cannot
// see it.
constexpr quint32 kBridgeWorld = QWebEngineScript::ApplicationWorld;
constexpr QLatin1StringView kEventName{"x-zarvel-controller"};

// The only thing the page's world gets: five functions that hand their name and argument to
// the bridge world as a DOM event.
const char *const kPageShim = R"JS(
(function () {
    function send(op, arg) {
        document.dispatchEvent(new CustomEvent('x-zarvel-controller', {
            detail: JSON.stringify({op: op, arg: arg === undefined ? '' : String(arg)})
        }));
    }
    var controller = Object.freeze({
        openHelpAnchor_: function (anchor) { send('openHelpAnchor_', anchor); },
        showReDownloads: function () { send('showReDownloads'); },
        showAvailableDownloads: function () { send('showAvailableDownloads'); },
        showOfInterestManager: function () { send('showOfInterestManager'); },
        showPreferences: function () { send('showPreferences'); }
    });
    Object.defineProperty(window, 'Controller', {value: controller, writable: false,
                                                 configurable: false, enumerable: true});
})();
)JS";

// In the bridge world: the channel, and the five names passed on to the bridge.
const char *const kBridgeScript = R"JS(
new QWebChannel(qt.webChannelTransport, function (channel) {
    var bridge = channel.objects.bridge;
    var allowed = ['openHelpAnchor_', 'showReDownloads', 'showAvailableDownloads',
                   'showOfInterestManager', 'showPreferences'];
    document.addEventListener('x-zarvel-controller', function (event) {
        var message;
        try { message = JSON.parse(event.detail); } catch (e) { return; }
        if (!message || allowed.indexOf(message.op) < 0)
            return;
        if (message.op === 'openHelpAnchor_')
            bridge.openHelpAnchor_(String(message.arg));
        else
            bridge[message.op]();
    });
});
)JS";

QString resourceText(const QString &path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QWebEngineScript script(const QString &name, const QString &source, quint32 world,
                        QWebEngineScript::InjectionPoint point)
{
    QWebEngineScript s;
    s.setName(name);
    s.setSourceCode(source);
    s.setWorldId(world);
    s.setInjectionPoint(point);
    // Only the main frame gets the script; frames inside the page do not.
    s.setRunsOnSubFrames(false);
    return s;
}

} // namespace

// The object the bridge world calls: exactly the five operations.
class ZVWelcomeBridge : public QObject
{
    Q_OBJECT

public:
    // The controller is also the parent, so the bridge is destroyed with it and the plain pointer
    // stays valid for the bridge's whole life.
    explicit ZVWelcomeBridge(ZVWelcomeController *controller)
        : QObject(controller)
        , _controller(controller)
    {}

    // Controller.openHelpAnchor_('intro') arrives here with "intro": the shim sends op
    // "openHelpAnchor_" and arg "intro" as JSON, and the bridge script parses it and makes the
    // call. A call without an argument arrives as an empty string.
    Q_INVOKABLE void openHelpAnchor_(const QString &anchor)
    {
        if (_controller->targets().openHelpAnchor)
            _controller->targets().openHelpAnchor(anchor);
    }
    // The bridge script calls these methods by name, so a renamed one must also change in the shim
    // and in the script's list.
    Q_INVOKABLE void showReDownloads() { call(_controller->targets().showReDownloads); }
    Q_INVOKABLE void showAvailableDownloads()
    {
        call(_controller->targets().showAvailableDownloads);
    }
    Q_INVOKABLE void showOfInterestManager() { call(_controller->targets().showOfInterestManager); }
    Q_INVOKABLE void showPreferences() { call(_controller->targets().showPreferences); }

private:
    static void call(const std::function<void()> &target)
    {
        // Calling an empty std::function throws, so an operation left unset in Targets does
        // nothing instead.
        if (target)
            target();
    }

    ZVWelcomeController *_controller;
};

ZVWelcomeController::Targets ZVWelcomeController::defaultTargets()
{
    Targets targets;
    targets.openHelpAnchor
        = [](const QString &anchor) { ZVHelpController::openHelpAnchor(anchor); };
    targets.showReDownloads
        = [] { ZVDownloadController::sharedInstance().showReDownloadView(nullptr); };
    targets.showAvailableDownloads
        = [] { ZVDownloadController::sharedInstance().showAvailableView(nullptr); };
    targets.showOfInterestManager = [] {
        // The action goes to the application's delegate; when there is none, the request is
        // dropped.
        if (zv::Responder *application = zv::ResponderChain::applicationDelegate())
            application->performAction(zv::actions::showOfInterestManager, nullptr);
    };
    targets.showPreferences = [] { ZVPreferencesController::sharedInstance().showWindow(); };
    return targets;
}

ZVWelcomeController::ZVWelcomeController(Targets targets, QObject *parent)
    : ZVController(parent)
    , _targets(std::move(targets))
{
    // The web view must exist before awakeFromNib(), which reads its page. That call, made from
    // the constructor, runs this class's own version.
    _webView = zvFillViewWithWebView(this, QStringLiteral("welcomeWebView"),
                                     [](QWebEngineView *web) { return new ZVLocalWebPage(false, web); });
    awakeFromNib();
}

ZVWelcomeController::~ZVWelcomeController() = default;

QUrl ZVWelcomeController::pageURL()
{
    return QUrl(QStringLiteral("qrc:/html/welcome/index.html"));
}

void ZVWelcomeController::awakeFromNib()
{
    ZVController::awakeFromNib();
    QWebEnginePage *page = _webView->page();
    // The page draws on the window's own background.
    page->setBackgroundColor(Qt::transparent);
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);

    _channel = new QWebChannel(this);
    _channel->registerObject(QStringLiteral("bridge"), new ZVWelcomeBridge(this));
    // The channel's transport object appears only in the world named here, so it must be the world
    // the "channel" script runs in.
    page->setWebChannel(_channel, kBridgeWorld);

    // The style sheet becomes a single-quoted JavaScript string. Backslashes are doubled first,
    // otherwise those added for quotes and line breaks would be doubled as well. A quote turns
    // into \' and a line break into \n, because such a string cannot span lines. The sheet is
    // inserted as an argument and not scanned again, so its own percent signs stay as they are.
    const QString style
        = QStringLiteral("(function () { var s = document.createElement('style'); "
                         "s.textContent = %1; document.documentElement.appendChild(s); })();")
              .arg(QStringLiteral("'%1'").arg(
                  ZVScroller::webStyleSheet()
                      .replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                      .replace(QLatin1Char('\''), QLatin1String("\\'"))
                      .replace(QLatin1Char('\n'), QLatin1String("\\n"))));
    QWebEngineScriptCollection &scripts = page->scripts();
    // The main world is where the page's own scripts look for window.Controller, and creation time
    // puts it there before they run.
    scripts.insert(script(QStringLiteral("controller"), QString::fromLatin1(kPageShim),
                          QWebEngineScript::MainWorld, QWebEngineScript::DocumentCreation));
    // Worlds share one DOM, so a style element added from the bridge world still styles the page.
    // The script waits until the document is parsed, when documentElement exists to hold it.
    scripts.insert(
        script(QStringLiteral("scrollers"), style, kBridgeWorld, QWebEngineScript::DocumentReady));
    // The library text comes first in the same source because the bridge script uses its
    // QWebChannel class at once.
    scripts.insert(script(QStringLiteral("channel"),
                          resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js"))
                              + QString::fromLatin1(kBridgeScript),
                          kBridgeWorld, QWebEngineScript::DocumentCreation));
    // Loading comes last: scripts meant for document creation must be in the collection before the
    // document is made.
    _webView->load(pageURL());
}

#include "ZVWelcomeController.moc"
