// The first-run and information windows and the saved-newsletter viewer, drawn by a real X
// server with hosted web views: the about window and its licence sheet, the mailing-list
// prompt against the sample store, the welcome page's script bridge and links, and
// newsletters parsed from mail files made with Python's email package and shown in the
// browser, with their links routed. Screenshots of each are saved.
#include "ZVAboutWindowController.h"
#include "ZVHTMLMailViewerController.h"
#include "ZVMailingListController.h"
#include "ZVWelcomeController.h"

#include "ImageNamed.h"
#include "ZVBrowserController.h"
#include "ZVBrowserItem.h"
#include "ZVChart.h"
#include "ZVLabel.h"
#include "ZVRelease.h"
#include "ZVServices.h"
#include "ZVView.h"

#include "foundation/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/TabBar.h"

#include "app/shell/ShellTestSupport.h"
#include "support/SampleStore.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "support/WebEngineSanitizerOptions.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

zv::test::SampleStore &store()
{
    // One sample store serves all the tests in this process, which is why SetUp() resets it and
    // tests clear what they read back.
    return zv::test::SampleStore::shared();
}

using zv::test::screenshotFolder;

void saveScreenshot(QWidget *window, const QString &name)
{
    const QImage shot = window->grab().toImage();
    // A fatal assertion returns from this helper alone, so a null grab is reported and nothing is
    // saved, but the calling test carries on.
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Runs a script in the page and answers its result (waits for it).
QVariant evaluate(QWebEnginePage *page, const QString &code,
                  quint32 world = QWebEngineScript::MainWorld)
{
    QVariant result;
    bool done = false;
    // runJavaScript() answers later through the event loop, so the locals filled here are read
    // only after the wait. If the wait runs out, the failure is recorded with the script's text
    // and an invalid QVariant comes back, which converts to an empty list, map or string at the
    // callers.
    page->runJavaScript(code, world, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(zv::test::waitUntil([&] { return done; })) << code.toStdString();
    return result;
}

// Connects to loadFinished and waits up to 30 seconds. It must be called before the load ends,
// since a signal sent earlier is missed. The signal's success flag is ignored, so a failed load
// also answers true and callers check the page's contents or URL themselves.
bool waitForLoad(QWebEnginePage *page)
{
    bool loaded = false;
    const QMetaObject::Connection connection
        = QObject::connect(page, &QWebEnginePage::loadFinished, page, [&](bool) { loaded = true; });
    const bool done = zv::test::waitUntil([&] { return loaded; }, std::chrono::seconds(30));
    // The slot writes to a local variable, so it must not stay connected once this function
    // returns.
    QObject::disconnect(connection);
    return done;
}

// Clicks the element with this id as a person would, with the mouse.
void clickElement(QWebEngineView *view, const QString &id)
{
    // The script finds the middle of the element in viewport pixels: left 10 and width 40 give x =
    // 30. These are used unchanged as widget coordinates, which needs an unzoomed page and an
    // element that is scrolled into view. The application world shares the page's DOM but not its
    // script variables.
    const QVariantList box
        = evaluate(view->page(),
                   QStringLiteral(
                       "(function(){var r=document.getElementById('%1')"
                       ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                       .arg(id),
                   QWebEngineScript::ApplicationWorld)
              .toList();
    // An unknown id makes the script throw, so the answer converts to an empty list and the click
    // is given up here with the id in the message.
    ASSERT_EQ(box.size(), 2) << id.toStdString();
    // Qt WebEngine takes mouse input in an inner widget, its focus proxy; events sent to the view
    // itself would not reach the page.
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
}

// Stands in for the store browser once passed to ZVServices::setBrowser(), and writes down each
// object it is asked to show as kind, colon and identifier, so that tests can compare plain
// strings. Performers and searches leave no trace.
struct RecordingBrowser : public QObject, public ZVBrowserService
{
    QStringList shown;
    void showObject(const ZVObjectPtr &object, bool makeActive) override
    {
        // An object that is none of the three kinds below is noted as "object:0", which makes a
        // wrong route visible in a failed comparison.
        QString kind = QStringLiteral("object");
        qint64 id = 0;
        if (auto release = std::dynamic_pointer_cast<ZVRelease>(object))
            kind = QStringLiteral("release"), id = release->identifier();
        else if (auto chart = std::dynamic_pointer_cast<ZVChart>(object))
            kind = QStringLiteral("chart"), id = chart->identifier();
        else if (auto label = std::dynamic_pointer_cast<ZVLabel>(object))
            kind = QStringLiteral("label"), id = label->identifier();
        // Release 42 shown in front gives "release:42"; shown without becoming active it gives
        // "release:42 (back)".
        shown.append(QStringLiteral("%1:%2%3").arg(kind).arg(id).arg(makeActive ? "" : " (back)"));
    }
    void showPerformer(const ZVPerformerPtr &, bool) override {}
    void searchForAllMatching(const QString &) override {}
};

// Counts the starts and finishes a controller reports to its delegate, so a test can tell one
// complete load from none or several.
struct TaskRecorder : public QObject, public ZVControllerDelegate
{
    int started = 0;
    int finished = 0;
    void controllerDidStartTask(ZVController *) override { ++started; }
    void controllerDidFinishTask(ZVController *) override { ++finished; }
};

// Gives each test a running, reset store and catches the two ways out to a person: URLs for the
// desktop land in opened and alerts in alerts. A test that must inspect or answer an alert sets
// presenter.
class InformationWindows : public testing::Test
{
protected:
    void SetUp() override
    {
        // The static runs the registration once per process and keeps its result, so a failure
        // stops the later tests too.
        static const bool registered = defaults().registerDefaultsFromResource();
        ASSERT_TRUE(registered);
        ASSERT_TRUE(store().isRunning());
        store().reset();
        // Answering true reports the URL as opened while it is merely noted, so no desktop browser
        // starts.
        app.urlOpener = [this](const QUrl &url) {
            opened.append(url.toString());
            return true;
        };
        alertPresenter.emplace([this](zv::Alert &alert, QWidget *) {
            // The two texts are joined by a bar, so an alert without informative text is noted
            // with the bar at its end.
            alerts.append(alert.messageText() + QLatin1Char('|') + alert.informativeText());
            return presenter ? presenter(alert) : int(zv::Alert::FirstButton);
        });
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so alertPresenter, declared first, would outlive
        // the alerts and presenter members its lambda uses. It is taken down here while they still
        // exist.
        alertPresenter.reset();
    }

    // Answers the alerts in place of a person.
    std::optional<zv::AlertPresenter> alertPresenter;
    // The application, taking the URLs handed out.
    TestAppController app;
    QStringList opened;
    QStringList alerts;
    // Empty by default, in which case each alert is answered with its first button.
    std::function<int(zv::Alert &)> presenter;
};

// Answers the folder of generated .eml files. The Python script runs on the first call and later
// callers share its output. The store's address is passed to the script, so the store must be
// running by then. A failing script is reported in the test that called first, and the folder's
// path is answered all the same.
QString newsletterFolder()
{
    static const QString folder = [] {
        const QString path = zv::test::makeScratchFolder(QStringLiteral("newsletters"));
        const int rc = zv::test::runProcess(
            zv::test::systemPython(),
            {zv::test::sourcePath(QStringLiteral("tools/newsletters/make_newsletters.py")), path,
             store().baseUrl()});
        EXPECT_EQ(rc, 0);
        return path;
    }();
    return folder;
}

} // namespace

// --- about ----------------------------------------------------------------------------------

TEST_F(InformationWindows, AboutWindowShowsTheVersionsAndTheLicenceSheet)
{
    ZVAboutWindowController &about = ZVAboutWindowController::sharedInstance();
    about.setVersions(QStringLiteral("1.2"), QStringLiteral("345"));
    EXPECT_EQ(about.versionField()->text(), QStringLiteral("1.2 (345)"));
    EXPECT_TRUE(about.copyrightField()->text().startsWith(QStringLiteral("Copyright")));
    EXPECT_FALSE(about.creditsTextView()->toPlainText().isEmpty());

    about.showWindow();
    ZV_WAIT_UNTIL(about.window()->isVisible());
    // A visible window may not be painted yet; turning the event loop a little lets it draw before
    // the grab.
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    saveScreenshot(about.window(), QStringLiteral("about-window"));

    about.licenseButton()->click();
    ZV_WAIT_UNTIL(about.licenseSheet() && about.licenseSheet()->isVisible());
    EXPECT_EQ(about.licenseSheet()->windowModality(), Qt::WindowModal);
    auto *text = about.licenseSheet()->findChild<QTextBrowser *>(QStringLiteral("licenseTextView"));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->toPlainText().isEmpty());
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    saveScreenshot(about.licenseSheet(), QStringLiteral("about-license-sheet"));
    about.licenseSheet()->findChild<QPushButton *>(QStringLiteral("licenseCloseButton"))->click();
    // The sheet is hidden by its button and licenseSheet() must still answer it, as it is
    // dereferenced here after the click.
    EXPECT_FALSE(about.licenseSheet()->isVisible());
    // The controller is a shared instance that outlives this test, so its window is closed to keep
    // it off the screen in the tests that follow.
    about.window()->close();
}

// --- mailing list ---------------------------------------------------------------------------

TEST_F(InformationWindows, MailingListSendsTheTypedAddressIntact)
{
    // The typed address takes the place of %@ in this template.
    defaults().setString(store().baseUrl() + QStringLiteral("/zarvel/mailinglist?email=%@"),
                         QStringLiteral("mailingListUrl"));
    struct Case
    {
        const char *what;
        const char *typed;
        int answer;
        bool sent;
    };
    const Case cases[] = {
        {"an empty field sends nothing", "", zv::Alert::FirstButton, false},
        {"No Thanks sends nothing", "dj@example.org", zv::Alert::SecondButton, false},
        {"an address with & # + arrives intact", "a+b&c#d@x.org", zv::Alert::FirstButton, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both logs start empty in each round, so a null method below means no request in this
        // round and the single alert is this round's own.
        store().clearRequests();
        alerts.clear();
        // The lambda refers to the loop's current case. That holds because show() calls it before
        // returning, as the alert count checked straight after shows.
        presenter = [&](zv::Alert &alert) {
            EXPECT_EQ(alert.buttonTitles(), (QStringList{"Join", "No Thanks"}));
            auto *combo = alert.accessoryView()->findChild<QComboBox *>();
            EXPECT_TRUE(combo && combo->isEditable());
            EXPECT_EQ(combo->minimumSize(), QSize(300, 26));
            EXPECT_TRUE(combo->currentText().isEmpty());
            combo->setEditText(QString::fromUtf8(c.typed));
            return c.answer;
        };
        ZVMailingListController::show();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0],
                  QStringLiteral("Join the Zarvel mailing list?|By joining the mailing list you "
                                 "will recieve information about Zarvel updates and whats planned "
                                 "for the future"));
        if (c.sent) {
            ZV_WAIT_UNTIL(
                !store().lastRequest(QStringLiteral("/zarvel/mailinglist")).method.isNull());
            const zv::test::RecordedRequest request
                = store().lastRequest(QStringLiteral("/zarvel/mailinglist"));
            EXPECT_EQ(request.method, QStringLiteral("GET"));
            // Unescaped, the & would start a second query item, the # would cut off the rest as a
            // fragment and the + could be read as a space. The whole address coming back as the
            // one item shows that all three were encoded.
            EXPECT_EQ(request.queryValue(QStringLiteral("email")), QString::fromUtf8(c.typed));
            EXPECT_EQ(request.queryItems.size(), 1);
        } else {
            // Something that must not happen cannot be waited for, so a stray request gets 200 ms
            // to turn up.
            zv::test::spinEventLoop(std::chrono::milliseconds(200));
            EXPECT_TRUE(store().lastRequest(QStringLiteral("/zarvel/mailinglist")).method.isNull());
        }
    }

    // Only http(s) templates with a placeholder are used.
    EXPECT_TRUE(
        ZVMailingListController::joinURL(QStringLiteral("file:///tmp/%@"), QStringLiteral("a@b.c"))
            .isEmpty());
    EXPECT_TRUE(ZVMailingListController::joinURL(QStringLiteral("https://x.org/join"),
                                                 QStringLiteral("a@b.c"))
                    .isEmpty());

    // The prompt as a person sees it.
    alertPresenter.reset();
    // The timer is set before show() because the real prompt is modal and keeps the call from
    // returning. Its event loop fires the timer, which saves the picture and presses No Thanks to
    // let the test go on.
    QTimer::singleShot(400, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        saveScreenshot(box, QStringLiteral("mailing-list-prompt"));
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("No Thanks"))
                button->click();
        }
    });
    ZVMailingListController::show();
}

// --- welcome --------------------------------------------------------------------------------

TEST_F(InformationWindows, WelcomePageReachesOnlyItsFiveOperationsAndKeepsItsPage)
{
    // Declared before the controller, because the targets keep references to this list and it must
    // outlive them.
    QStringList calls;
    ZVWelcomeController::Targets targets;
    targets.openHelpAnchor = [&](const QString &anchor) { calls.append("help:" + anchor); };
    targets.showReDownloads = [&] { calls.append("redownloads"); };
    targets.showAvailableDownloads = [&] { calls.append("available"); };
    targets.showOfInterestManager = [&] { calls.append("ofinterest"); };
    targets.showPreferences = [&] { calls.append("preferences"); };
    auto welcome = std::make_unique<ZVWelcomeController>(targets);
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: #1e1e1e;"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(welcome->view());
    window.resize(900, 600);
    window.show();
    QWebEnginePage *page = welcome->webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    EXPECT_EQ(page->url(), ZVWelcomeController::pageURL());

    // What the page's own script can see.
    const QVariantMap seen
        = evaluate(page,
                   QStringLiteral(
                       "({qt: typeof qt, transport: typeof (window.qt && qt.webChannelTransport),"
                       " names: Object.getOwnPropertyNames(window.Controller).sort().join(','),"
                       " deleteLater: typeof window.Controller.deleteLater,"
                       " objectName: typeof window.Controller.objectName,"
                       " frozen: Object.isFrozen(window.Controller)})"))
              .toMap();
    EXPECT_EQ(seen.value("qt").toString(), QStringLiteral("undefined"));
    // getOwnPropertyNames() also lists properties hidden from enumeration, so an extra operation
    // could not stay unseen, and sorting makes the order predictable.
    EXPECT_EQ(seen.value("names").toString(),
              QStringLiteral("openHelpAnchor_,showAvailableDownloads,showOfInterestManager,"
                             "showPreferences,showReDownloads"));
    EXPECT_EQ(seen.value("deleteLater").toString(), QStringLiteral("undefined"));
    EXPECT_EQ(seen.value("objectName").toString(), QStringLiteral("undefined"));
    EXPECT_TRUE(seen.value("frozen").toBool());

    // Each operation reaches its target; a made-up one reaches nothing.
    evaluate(page, QStringLiteral("window.Controller.openHelpAnchor_('crates');"
                                  "window.Controller.showReDownloads();"
                                  "window.Controller.showAvailableDownloads();"
                                  "window.Controller.showOfInterestManager();"
                                  "window.Controller.showPreferences();"
                                  "document.dispatchEvent(new CustomEvent('x-zarvel-controller',"
                                  " {detail: JSON.stringify({op: 'deleteLater'})})); true"));
    // The operations arrive after the script has returned. Once five are in, a further 200 ms
    // gives the made-up event time to show up as a sixth, which the exact comparison would catch.
    // That event is sent straight to the document, past the Controller object.
    ZV_WAIT_UNTIL(calls.size() >= 5);
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(calls, (QStringList{"help:crates", "redownloads", "available", "ofinterest",
                                  "preferences"}));

    // A link click goes to the desktop's opener; the page stays.
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    saveScreenshot(&window, QStringLiteral("welcome-page"));
    clickElement(welcome->webView(), QStringLiteral("weblink"));
    ZV_WAIT_UNTIL(!opened.isEmpty());
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.quillfen.com/zarvel/")});
    // A navigation would start after the click has been handled, so the page gets time to move
    // before its address is compared.
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(page->url(), ZVWelcomeController::pageURL());
    // The window is declared after the controller and so destroyed before it, and would delete the
    // view as its child. The view is taken out first.
    welcome->view()->setParent(nullptr);
}

// --- newsletters ----------------------------------------------------------------------------

TEST_F(InformationWindows, NewsletterFixturesGiveTheirHTMLPart)
{
    const QString folder = newsletterFolder();
    struct Case
    {
        const char *file;
        bool ok;
        bool hasHTML;
        const char *subject;
        const char *contains;
        const char *lacks;
    };
    // A mail without HTML still parses: ok is true and hasHTML false. Refused mails give false for
    // both and an empty subject. Of two HTML parts the second is taken, and HTML is also found
    // inside a nested part. The < after 2999 ties that match to the end of the number.
    const Case cases[] = {
        {"html", true, true, "This week on Trackmoor", "A store release", nullptr},
        {"alternative", true, true, "Alternative", "ALT-HTML", "PLAIN-PART"},
        {"two-html", true, true, "Two parts", "SECOND-HTML", "FIRST-HTML"},
        {"none", true, false, "Plain only", nullptr, nullptr},
        {"nested", true, true, "Mixed with alternative", "NESTED-HTML", "PDF"},
        {"latin1", true, true, "Caf\u00e9 news", "Caf\u00e9 Z\u00fcrich \u00bd", nullptr},
        {"big", true, true, "A big one", "Release 2999<", nullptr},
        // Crafted mails past the parser's bounds are not read at all.
        {"long-header", false, false, "", nullptr, nullptr},
        {"many-parts", false, false, "", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const ZVHTMLMailViewerController::Parsed parsed = ZVHTMLMailViewerController::parseFile(
            folder + QLatin1Char('/') + QString::fromLatin1(c.file) + QStringLiteral(".eml"));
        EXPECT_EQ(parsed.ok, c.ok);
        EXPECT_EQ(parsed.hasHTML, c.hasHTML);
        EXPECT_EQ(parsed.subject, QString::fromUtf8(c.subject));
        if (c.contains) {
            EXPECT_TRUE(parsed.html.contains(c.contains)) << parsed.html.left(200).toStdString();
        }
        if (c.lacks) {
            EXPECT_FALSE(parsed.html.contains(c.lacks));
        }
    }
    // QWebEngineView::setHtml() cannot show content above 2 MB. A fixture of more than 3,145,728
    // characters keeps the tests beyond that limit, where the page has to reach the view another
    // way.
    EXPECT_GT(
        ZVHTMLMailViewerController::parseFile(folder + QStringLiteral("/big.eml")).html.size(),
        3 * 1024 * 1024);
    EXPECT_FALSE(ZVHTMLMailViewerController::parseFile(folder + QStringLiteral("/missing.eml")).ok);

    // Opening parses on a worker: nothing is shown before the call returns. A mail without
    // HTML tells the user; an unreadable or refused one says nothing; one with HTML gives a
    // viewer.
    alerts.clear();
    QList<ZVHTMLMailViewerController *> shown;
    const auto show = [&shown](ZVHTMLMailViewerController *viewer) { shown.append(viewer); };
    for (const char *file : {"none", "missing", "many-parts", "alternative"})
        ZVHTMLMailViewerController::open(
            folder + QLatin1Char('/') + QString::fromLatin1(file) + QStringLiteral(".eml"), show);
    // The event loop has not turned since the four calls, so neither a viewer nor an alert can
    // have been delivered yet.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
    ZV_WAIT_UNTIL(!shown.isEmpty());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first()->hasHTMLContent());
    EXPECT_EQ(shown.first()->title(), QStringLiteral("Alternative"));
    // The callback hands the viewer over to its receiver, so the test deletes it.
    delete shown.first();
    EXPECT_EQ(alerts, QStringList{QStringLiteral(
                          "The mail with the subject \"Plain only\" does not contain any HTML "
                          "content.|")});
}

TEST_F(InformationWindows, NewsletterTabRoutesItsLinksAndLoadsOnce)
{
    const QString folder = newsletterFolder();
    defaults().setString(store().baseUrl(), QStringLiteral("defaultUrl"));
    // The browser is on screen here: new tabs come to the front only with this set.
    defaults().setBool(true, QStringLiteral("switchToNewTabImmediately"));
    RecordingBrowser recorder;
    ZVBrowserController &browser = ZVBrowserController::sharedInstance();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser.view());
    window.resize(1000, 700);
    window.show();
    ZVServices::setBrowser(&recorder);

    // The test does not delete this viewer; it is handed to the shared browser when its tab opens.
    auto *viewer = new ZVHTMLMailViewerController(
        ZVHTMLMailViewerController::parseFile(folder + QStringLiteral("/html.eml")));
    ASSERT_TRUE(viewer->hasHTMLContent());
    // Not loaded before its tab shows.
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(viewer->pageRequestCount(), 0);
    browser.showViewFromController(viewer, viewer->title(),
                                   zvImageNamed(QStringLiteral("browser_mail")), true);
    // The tab's item is the page's task delegate; a recorder stands in for it here.
    TaskRecorder tasks;
    // Set before the event loop turns again, so that both the start and the finish of the load are
    // counted.
    viewer->setDelegate(&tasks);
    ZV_WAIT_UNTIL_FOR(viewer->isWebViewLoaded(), 30000);
    EXPECT_EQ(tasks.started, 1);
    EXPECT_EQ(tasks.finished, 1);
    QWebEnginePage *page = viewer->webView()->page();
    // Kept to show after each click below that the newsletter itself did not navigate.
    const QUrl pageUrl = page->url();
    EXPECT_EQ(pageUrl.scheme(), ZVHTMLMailViewerController::kPageScheme);

    // The mail's script did not run; the store's image loaded, the file image did not.
    const QVariantMap state
        = evaluate(page,
                   QStringLiteral("({title: document.getElementById('title').textContent,"
                                  " remote: document.getElementById('remote').naturalWidth,"
                                  " local: document.getElementById('local').naturalWidth})"),
                   QWebEngineScript::ApplicationWorld)
              .toMap();
    EXPECT_EQ(state.value("title").toString(), QStringLiteral("This week on Trackmoor"));
    // naturalWidth is 0 for an image that has not loaded, so 40 proves the store's picture arrived
    // and 0 that the local one did not.
    EXPECT_EQ(state.value("remote").toInt(), 40);
    EXPECT_EQ(state.value("local").toInt(), 0);
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    saveScreenshot(&window, QStringLiteral("newsletter-tab"));

    const QString base = store().baseUrl();
    struct Case
    {
        const char *link;
        QStringList shown;  // store items the browser was asked for
        QStringList opened; // what went to the user's browser
    };
    // Each link fills one of the two lists and leaves the other empty. For "to-elsewhere" the
    // whole tracking link is handed out, its "to" parameter still percent-encoded, and not the
    // address inside it.
    const Case cases[] = {
        {"release-detail", {"release:42"}, {}},
        {"to-chart", {"chart:77"}, {}},
        {"blank", {"label:9"}, {}},
        {"to-elsewhere",
         {},
         {base + "/newsletter/track/2?to=http%3A%2F%2Flocalhost%3A"
          + QString::number(store().port()) + "%2Fsomewhere"}},
        {"tracked-page", {}, {base + "/newsletter/track/3"}},
        {"mail", {}, {"mailto:news@quillfen.com"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        recorder.shown.clear();
        opened.clear();
        clickElement(viewer->webView(), QString::fromLatin1(c.link));
        ZV_WAIT_UNTIL(!recorder.shown.isEmpty() || !opened.isEmpty());
        // The wait ends at the first sign of a route; the extra time lets a second, unwanted one
        // appear before both lists are compared.
        zv::test::spinEventLoop(std::chrono::milliseconds(150));
        EXPECT_EQ(recorder.shown, c.shown);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(page->url(), pageUrl);
        EXPECT_EQ(browser.selectedController(), viewer);
    }

    // Switching away and back does not load the page again.
    auto *other = new ZVWelcomeController(ZVWelcomeController::Targets{});
    browser.showViewFromController(other, QStringLiteral("Welcome"), QImage(), true);
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    ASSERT_NE(browser.selectedController(), viewer);
    const QList<ZVBrowserItem *> items = browser.items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The position in items() is used as the tab's index, so the two must stay in the same
        // order.
        if (items.at(i)->controller() == viewer)
            browser.tabControl()->selectTab(int(i));
    }
    ASSERT_EQ(browser.selectedController(), viewer);
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_EQ(viewer->pageRequestCount(), 1);
    // The recorder lives on this test's stack, so the service must let go of it before the test
    // returns.
    ZVServices::setBrowser(nullptr);
    // The browser and its view are shared by the process; left in this local window, the view
    // would be deleted with it.
    browser.view()->setParent(nullptr);
}

// The page arrives whole: the mail's own charset survives, the scrollers' style sheet comes
// (the page cannot finish loading without it, as it is held until the page's bytes are all
// delivered) and a big page is there to its last row. A viewer that goes while its page is
// still arriving leaves the pages after it working.
TEST_F(InformationWindows, NewsletterPagesArriveWholeWithTheirCharsetAndScrollers)
{
    const QString folder = newsletterFolder();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(1000, 700);
    window.show();
    const auto parsedOf = [&folder](const char *file) {
        return ZVHTMLMailViewerController::parseFile(
            folder + QLatin1Char('/') + QString::fromLatin1(file) + QStringLiteral(".eml"));
    };
    const auto viewerOf = [&parsedOf](const char *file) {
        return std::make_unique<ZVHTMLMailViewerController>(parsedOf(file));
    };

    struct Case
    {
        const char *file;
        const char *text;  // the page's whole text, when it is short
        int scrollerWidth; // the page's scroller: ours on a page that scrolls
    };
    const Case cases[] = {
        {"latin1", "Caf\u00e9 Z\u00fcrich \u00bd", 0},
        {"big", nullptr, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Made after the window and destroyed at the end of each round, the viewer goes before its
        // parent window does, so its view need not be taken out by hand.
        auto viewer = viewerOf(c.file);
        layout->addWidget(viewer->view());
        ZV_WAIT_UNTIL_FOR(viewer->isWebViewLoaded(), 30000);
        QWebEnginePage *page = viewer->webView()->page();
        const QVariantMap state
            = evaluate(
                  page,
                  QStringLiteral("({text: document.body.textContent.slice(0, 100),"
                                 " links: document.links.length,"
                                 " scroller: innerWidth - document.documentElement.clientWidth,"
                                 " sheets: document.styleSheets.length})"),
                  QWebEngineScript::ApplicationWorld)
                  .toMap();
        if (c.text) {
            EXPECT_EQ(state.value("text").toString(), QString::fromUtf8(c.text));
        }
        // Every link of the mail's HTML, to the last one, is on the page.
        EXPECT_EQ(state.value("links").toInt(), parsedOf(c.file).html.count("<a "));
        // innerWidth includes the scroller and clientWidth does not: in a view 1000 wide, 1000 -
        // 987 = 13. The short page fits the window and has no scroller, hence 0.
        EXPECT_EQ(state.value("scroller").toInt(), c.scrollerWidth);
        EXPECT_EQ(state.value("sheets").toInt(), 1);
        EXPECT_EQ(viewer->pageRequestCount(), 1);
        if (QLatin1String(c.file) == QLatin1String("big")) {
            zv::test::spinEventLoop(std::chrono::milliseconds(300));
            saveScreenshot(&window, QStringLiteral("newsletter-big"));
        }
    }

    auto going = viewerOf("big");
    layout->addWidget(going->view());
    // One request means the page has been asked for but need not have arrived; with over 3 MB to
    // deliver, the viewer is destroyed here without waiting for the load to finish.
    ZV_WAIT_UNTIL_FOR(going->pageRequestCount() == 1, 30000);
    going.reset();
    // Work still queued for the destroyed viewer's page gets to run now, before a new viewer shows
    // that pages still load.
    zv::test::spinEventLoop(std::chrono::milliseconds(500));
    auto after = viewerOf("html");
    layout->addWidget(after->view());
    ZV_WAIT_UNTIL_FOR(after->isWebViewLoaded(), 30000);
    EXPECT_EQ(evaluate(after->webView()->page(),
                       QStringLiteral("document.getElementById('title').textContent"),
                       QWebEngineScript::ApplicationWorld)
                  .toString(),
              QStringLiteral("This week on Trackmoor"));
}
