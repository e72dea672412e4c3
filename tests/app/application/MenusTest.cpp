// The application controller's services beyond start-up, under a real X server: the menus and
// their validation, the dock (tray) menu, opened documents, notice clicks, the selection that
// follows playback, global hot keys, the entry points from outside and the update check.
#include "AppController.h"
#include "ItemTableFixture.h"
#include "ZVMainMenu.h"
#include "ZVMainWindow.h"
#include "ZVScriptCommands.h"
#include "ZVServicesProvider.h"
#include "ZVSoftwareUpdater.h"

#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVArtworkTaggerController.h"
#include "ZVBrowserController.h"
#include "ZVBrowserItem.h"
#include "ZVCache.h"
#include "ZVController.h"
#include "ZVDownload.h"
#include "AppControllerInterface.h"
#include "ZVCrateController.h"
#include "ZVCrateImportController.h"
#include "ZVCrateSourceItem.h"
#include "ZVCrateUtils.h"
#include "ZVDownloadController.h"
#include "ZVDownloadListScreen.h"
#include "ZVDownloader.h"
#include "ZVSearchBarController.h"
#include "ZVSplitView.h"
#include "ui/ArrayController.h"
#include "ZVOfInterestController.h"
#include "ZVPlaceholderController.h"
#include "ZVPlayerController.h"
#include "ZVPlaylist.h"
#include "ZVPreferencesController.h"
#include "ZVReleaseDetailController.h"
#include "ZVTableView.h"
#include "ZVTracksController.h"
#include "ZVSearchController.h"
#include "ZVURLAdditions.h"
#include "ZVView.h"

#include "ZVAccessor.h"
#include "ZVChart.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "ZVPlayerNotifications.h"
#include "desktop/GlobalHotKeys.h"
#include "desktop/SingleInstance.h"
#include "foundation/FileSaving.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"

#include "support/FakeNotificationService.h"
#include "support/SampleStore.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "support/WidgetInput.h"

#include <QAction>
#include <QDBusConnection>
#include <QDir>
#include <QMainWindow>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QJsonArray>
#include <QClipboard>
#include <QMimeData>
#include <QLineEdit>
#include <QTabWidget>
#include <QUndoStack>
#include <QTest>
#include <QApplication>
#include <QAbstractButton>
#include <QTimer>
#include <QMessageBox>

#include <cerrno>
#include <cstring>
#include <functional>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Returns the process-wide settings object, not a copy, so a value a test writes here is the one
// the application controller reads. SetUp() removes the user values from this same object before
// each test.
zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// A menu item's title without its mnemonic mark ("&File" reads "File", "&&" an ampersand).
QString plain(QString title)
{
    // The double mark is parked as the character \x01 first, because the removal below takes out
    // every single ampersand and would lose both halves of "&&". Traced: "Cut && &Paste" becomes
    // "Cut \x01 &Paste", then "Cut \x01 Paste", and the last replacement gives "Cut & Paste".
    title.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    title.remove(QLatin1Char('&'));
    return title.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

// The application controller with the player's state in the test's hands.
class TestController : public AppController
{
public:
    // The track and the playing state are plain fields that the tests assign directly, so menus,
    // notices and D-Bus properties can be checked without sound. Changing a field announces
    // nothing: the test must refresh the menu or post the player's notification itself.
    ZVTrackPtr currentTrack() override { return track; }
    bool playerIsPlaying() override { return playing; }
    // Calls urlOpener without a check, and an empty std::function throws when called.
    // MenusTest::launch() therefore sets it before the controller starts.
    bool openExternalURL(const QUrl &url) override { return urlOpener(url); }
    // Every action is recorded; the swallowed ones are not carried out.
    bool performAction(const QString &action, QObject *sender) override
    {
        // Recorded before the check for swallowed actions, so a swallowed action still shows up in
        // the list, in the order of the calls.
        performed.append(action);
        // A swallowed action returns true without running the base class, so the caller takes it
        // as handled. The D-Bus test uses this for "terminate:", which would otherwise end the
        // application in the middle of the test.
        return swallowed.contains(action) || AppController::performAction(action, sender);
    }

    ZVTrackPtr track;
    bool playing = false;
    // Grows from launch onwards; a test that compares the whole list clears it first, since
    // starting up may already have recorded actions.
    QStringList performed;
    // Whole action names, with their colon, such as "play:"; the match is exact.
    QStringList swallowed;
    // Takes the URLs handed to the desktop.
    std::function<bool(const QUrl &)> urlOpener;
};

// Log lines of the stand-ins (crate imports) are what they leave behind.
QStringList &capturedLog()
{
    // Kept in a function's static because the message handler is a plain function and has no
    // object to store lines in. It is created on first use and shared by all tests of the process,
    // which is why SetUp() empties it.
    static QStringList lines;
    return lines;
}

// Keeps the message text alone and forwards nothing, so while this handler is installed Qt's
// messages do not appear on the test's own output. Look in capturedLog() when a failing test seems
// silent.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog().append(message);
}

// A page that holds a list of items and reports when it is asked to show the playing one.
class ListPage : public ZVPlaceholderController
{
public:
    // The fixed name goes to the base class, which supplies the page's view; the test overrides
    // only the two questions it wants to answer.
    ListPage()
        : ZVPlaceholderController(QStringLiteral("list"))
    {}
    bool containsItem(const ZVObjectPtr &item) const override
    {
        // Matches on the identifier alone. In the playback test the track is 1000001 and its
        // release 300001, so a match shows that the release was asked about, not just the track. A
        // null item, or one without an identifier, is not contained.
        return item && item->identifierValue() == std::optional<qint64>(300001);
    }
    // Counts the calls instead of showing anything, so a test can tell both that the request came
    // and that it came no more than once.
    void showDetailsOfCurrentPlayingTrack(QObject *) override { ++shown; }
    int shown = 0;
};

// Builds a model object without the store. The name is derived from the identifier, so
// make<ZVPerformer>(502) is called "object 502"; the media key test relies on that default name to
// prove that a remixer is left out of the metadata.
template<class T>
std::shared_ptr<T> make(qint64 identifier, bool valid = true)
{
    auto object = std::make_shared<T>();
    object->setIdentifier(identifier);
    object->setName(QStringLiteral("object %1").arg(identifier));
    // Compiled only for types derived from ZVItem, so the template also serves types that have no
    // territory setter. For those the "valid" argument has no effect.
    if constexpr (std::is_base_of_v<ZVItem, T>)
        object->setIsValidTerritory(valid);
    return object;
}

// Fixture for tests that drive a whole application controller. SetUp() prepares the store, the
// settings and the alert answers but starts nothing: a test calls launch() itself, which leaves
// room to change settings or slow down the store beforehand. The sample store, the settings and
// the sharedInstance() controllers outlive a test, so tabs, list contents or undo commands left in
// them can be seen by the next one.
class MenusTest : public ::testing::Test
{
protected:
    // Runs once, before the first test. The handler is installed after initialize(), so messages
    // from that call are not captured.
    static void SetUpTestSuite()
    {
        AppController::initialize();
        qInstallMessageHandler(captureMessage);
    }

    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test's body, though TearDown() still
        // runs; it must therefore cope with a controller that was never created.
        ASSERT_TRUE(store().isRunning());
        store().reset();
        // A downloads row shown by a test reads its list: no log-in prompt for it here.
        store().controlRoute("POST", QStringLiteral("/account"),
                             {{QStringLiteral("requireSession"), false}});
        // The loop walks its own copy of the settings, so removing keys from the store does not
        // disturb the iteration. Keys without a user value are left alone, as there is nothing of
        // the user's to remove.
        const QVariantMap all = defaults().dictionaryRepresentation();
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (defaults().hasUserValueForKey(it.key()))
                defaults().removeObjectForKey(it.key());
        }
        // Written after the loop above, which would remove them again, and before any launch(), so
        // that the controller finds the sample store's address from its first request on.
        defaults().setString(store().baseUrl(), QStringLiteral("defaultUrl"));
        defaults().setString(store().baseUrl(), QStringLiteral("apiUrl"));
        defaults().setString(store().baseUrl() + QStringLiteral("/updates/appcast.xml"),
                             QStringLiteral("updateFeedURL"));
        defaults().setString(store().baseUrl() + QStringLiteral("/updates/appcast-beta.xml"),
                             QStringLiteral("betaUpdateFeedURL"));
        defaults().setBool(true, QStringLiteral("userHasAgreedLicense"));
        defaults().setBool(true, QStringLiteral("hasSeenWelcome"));
        // Alerts are answered in code, so no modal window waits for a person. The text is recorded
        // before the answer is given. The answer function is looked up at each alert, so a test
        // may replace it at any time after SetUp().
        alertPresenter.emplace([this](zv::Alert &alert, QWidget *) {
            alerts.append(alert.messageText());
            return answer(alert);
        });
        // Last, so that anything logged during the preparation cannot satisfy a later logged()
        // check.
        capturedLog().clear();
    }

    void TearDown() override
    {
        // The controller goes first, while the presenter is still in place: an alert raised during
        // its destruction is then answered in code rather than shown.
        controller.reset();
        alertPresenter.reset();
    }

    // Creates and starts the controller and leaves its window active. The reference is valid until
    // the controller is reset, by TearDown() or by the test. Call it once per test: a second call
    // would construct the new controller while the old one still exists.
    TestController &launch()
    {
        controller = std::make_unique<TestController>();
        // Set before launch(), so that a URL opened during start-up finds a function to call.
        // Returning true reports success while nothing reaches the desktop.
        controller->urlOpener = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        // EXPECT rather than ASSERT, because the ASSERT macros can only be used in functions that
        // return nothing.
        EXPECT_TRUE(controller->launch());
        activate(controller->mainWindow());
        return *controller;
    }

    // Raises the window and waits until it really is the active one. Keys sent by pressKeys() go
    // through the X server to whatever has the focus, so a test must not press any before this has
    // succeeded. Activation is a request to the window system and takes effect later, hence the
    // wait.
    static void activate(QWidget *window)
    {
        window->show();
        window->raise();
        window->activateWindow();
        EXPECT_TRUE(zv::test::waitUntil([window] { return window->isActiveWindow(); },
                                        std::chrono::seconds(5)));
    }

    static zv::test::SampleStore &store() { return zv::test::SampleStore::shared(); }

    // The search the browser's search tab started, as "type:text"; none without one.
    static QString searchStarted()
    {
        // Goes through the tabs in order and returns the first search found. Pages of other kinds
        // fail the cast and count as having no search. The number before the colon is the search's
        // type as stored, so a search for labels reads "5:deep house". An empty string means that
        // no tab has searched.
        for (const auto &item : ZVBrowserController::sharedInstance().items()) {
            const auto *page = qobject_cast<ZVSearchController *>(item->controller());
            if (const auto search = page ? page->lastSearch() : std::nullopt)
                return QStringLiteral("%1:%2").arg(search->type).arg(search->query);
        }
        return {};
    }

    static QStringList browserTabs()
    {
        QStringList titles;
        // The tab control may be null; the loop condition then yields an empty list, so callers
        // can ask before a tab has been opened.
        zv::TabBar *tabs = ZVBrowserController::sharedInstance().tabControl();
        for (int i = 0; tabs && i < tabs->count(); ++i)
            titles.append(tabs->cell(i).title);
        return titles;
    }

    // The identifier of the track selected in the release page shown, once there is one.
    static qint64 selectedTrackOfVisibleRelease()
    {
        // Zero stands for "nothing selected" and is what the caller gets if the wait runs out, so
        // the comparison with the expected identifier fails instead of the helper.
        qint64 selected = 0;
        // Every step from the selected tab down to the table is looked up again at each poll. The
        // page, its table and the rows may appear one after another, and a pointer kept from an
        // earlier poll could belong to a page that has been replaced.
        zv::test::waitUntil([&selected] {
            ZVBrowserItem *item = ZVBrowserController::sharedInstance().selectedItem();
            auto *page = item ? qobject_cast<ZVReleaseDetailController *>(item->controller())
                              : nullptr;
            ZVTableView *table = page ? page->tracksController()->tracksTableView() : nullptr;
            const QList<ZVObjectPtr> items = table ? table->selectedItems() : QList<ZVObjectPtr>();
            // Exactly one selected row counts. No rows, or several, read as zero and keep the wait
            // going.
            selected = items.size() == 1 ? items.first()->identifierValue().value_or(0) : 0;
            return selected != 0;
        });
        return selected;
    }

    // Opens the menu bar's menu by a click on its title, then clicks the item sending the action.
    // The menu bar's menu of that object name.
    static QMenu *barMenu(AppController &app, const QString &name)
    {
        return zv::test::menuBarMenu(app.mainWindow()->menuBar(), name);
    }

    // Uses mouse clicks at the drawn positions rather than triggering the action, so the menu's
    // opening is part of the test. The action must belong to the named menu, or its geometry there
    // is empty. A failed ASSERT returns from this helper only; the calling test goes on and fails
    // at its next check.
    static void clickMenuItem(AppController &app, const QString &menuName, const QString &action)
    {
        QMenuBar *bar = app.mainWindow()->menuBar();
        QMenu *menu = barMenu(app, menuName);
        QAction *item = app.mainMenu()->itemForAction(action);
        ASSERT_TRUE(bar && menu && item) << action.toStdString();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(zv::test::waitUntil([menu] { return menu->isVisible(); }));
        // Asked once the menu is open, so that whatever the opening does to update the item is
        // already done. A click on a disabled item would do nothing and leave the menu standing.
        ASSERT_TRUE(item->isEnabled()) << action.toStdString() << " is disabled";
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        // The menu must be gone before the caller goes on, because an open popup would catch the
        // next click on the menu bar.
        ASSERT_TRUE(zv::test::waitUntil([menu] { return !menu->isVisible(); }));
    }

    // The crates' names as the store file holds them, read by Python's sqlite3.
    static QStringList storedCrateNames(AppController &app)
    {
        // A separate process reads the file, so a name is seen only once it has been written and
        // committed, not while it is merely in the application's memory. The mode=ro option keeps
        // SQLite from creating a missing file: the script then fails, prints nothing, and the
        // result is an empty list that callers can wait on. The names come sorted, so two readings
        // can be compared directly.
        QByteArray out;
        zv::test::runProcess(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sqlite3, sys\n"
                            "db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)\n"
                            "for (name,) in db.execute('SELECT name FROM VirtualCrate ORDER BY name'):\n"
                            "    print(name)\n"),
             app.applicationSupportFolder() + QStringLiteral("/Zarvel.zarveldoc")},
            &out);
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Relies on each close really removing a tab, since the loop ends only when canCloseTab()
    // turns false. The browser is shared between tests, so tests that count tabs or look at the
    // first one begin with this.
    static void closeAllTabs()
    {
        while (ZVBrowserController::sharedInstance().canCloseTab())
            ZVBrowserController::sharedInstance().closeVisibleTab();
    }

    // A substring match over all captured lines, so a file path or a phrase is enough and the rest
    // of the message may change.
    static bool logged(const QString &text)
    {
        for (const QString &line : capturedLog()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    // Answers the alerts in place of a person.
    std::optional<zv::AlertPresenter> alertPresenter;
    // Declared after the presenter, so that even without TearDown() the members' reverse
    // destruction order would remove the controller first.
    std::unique_ptr<TestController> controller;
    // Adds up over the whole test unless the test clears it; the update check test does so before
    // each check.
    QStringList alerts;
    QList<QUrl> opened;
    // Chooses the second button unless a test assigns something else. The update check test
    // switches to the first button, which leads to the download page.
    std::function<int(zv::Alert &)> answer
        = [](zv::Alert &) { return int(zv::Alert::SecondButton); };
};

// Gives the keyboard focus to no window at all, as when the user works in another program:
// the application becomes inactive.
bool deactivateApplication()
{
    // Null when the application does not run on X11; the false returned then stops the calling
    // test at its ASSERT.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    // With the focus set to None, the X server discards key presses until another window is given
    // the focus. Another window of this process would not do, as the application would stay
    // active.
    xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    // XCB only queues requests. Without the flush this one could stay in the buffer while the code
    // below waits for its effect.
    xcb_flush(x11->connection());
    return zv::test::waitUntil(
        [] { return QGuiApplication::applicationState() != Qt::ApplicationActive; },
        std::chrono::seconds(5));
}

// Sends keys through the X server, so they pass the window's focus and any global key grabs as a
// person's would, unlike QTest's events, which go straight to a widget. A true result says that
// xdotool ran, not that anything reacted, so callers wait for the effect.
bool pressKeys(const char *keys)
{
    return zv::test::runProcess(QStringLiteral("xdotool"),
                                {QStringLiteral("key"), QString::fromLatin1(keys)})
           == 0;
}

} // namespace

// Quitting (Ctrl+Q) when the disk is full: the files keep what they held, and an alert says what
// could not be saved, with the system's reason.
TEST_F(MenusTest, QuittingOnAFullDiskSaysWhatCouldNotBeSaved)
{
    TestController &app = launch();
    ZVPlaylist &playlist = ZVPlayerController::sharedInstance().playlist();
    // Both files are written while saving still works, so there is a known good content on disk to
    // compare with after the failed saves.
    ASSERT_TRUE(playlist.save());
    ASSERT_TRUE(defaults().synchronize());
    QFile playlistFile(playlist.filePath());
    ASSERT_TRUE(playlistFile.open(QIODevice::ReadOnly));
    const QByteArray before = playlistFile.readAll();
    playlistFile.close();
    QFile settingsFile(defaults().filePath());
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray settingsBefore = settingsFile.readAll();
    settingsFile.close();

    // The test's home holds the support and the settings folders.
    const zv::FileSaveFailureForTesting full(zv::test::temporaryHome(), ENOSPC);
    // Changed once saving already fails, so the settings hold something the file does not. Were
    // the write to get through after all, the comparison at the end of the test would show it.
    defaults().setBool(true, QStringLiteral("changedBeforeTheQuit"));
    // The real alert, photographed and answered by a click.
    alertPresenter.reset();
    // Filled in by the timer below; an empty title also means that the alert has not been seen
    // yet.
    QString title;
    QString informative;
    // The alert is modal and runs its own event loop, so code after the key press cannot be
    // counted on to answer it. A timer still fires inside that loop.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Waits for a message box that is on screen, and acts once: after the title has been read,
        // later ticks return here.
        if (!box || !title.isEmpty() || !box->isVisible())
            return;
        title = box->text();
        informative = box->informativeText();
        EXPECT_TRUE(box->grab().toImage().save(zv::test::screenshotFolder()
                                               + QStringLiteral("/quit-with-failed-saves.png")));
        // Found by its label, so the order of the buttons does not matter. The texts were copied
        // before this click, which closes the box.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QStringLiteral("Quit"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    poll.start();
    ASSERT_TRUE(pressKeys("ctrl+q"));
    // Both conditions matter: the title shows that the alert came up, and the missing modal widget
    // that the click has closed it.
    ZV_WAIT_UNTIL(!title.isEmpty() && !QApplication::activeModalWidget());
    EXPECT_EQ(title, QStringLiteral("Some of your changes could not be saved."));
    EXPECT_TRUE(app.isTerminating());
    // The expected reason is asked from the system instead of being written out, because its
    // wording depends on the platform and the language.
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // Each failure has a line of its own. Comparing whole lines means that one entry cannot be
    // satisfied by part of another.
    const QStringList lines = informative.split(QLatin1Char('\n'));
    for (const char *what : {"the playlist", "the play history", "the settings"})
        EXPECT_TRUE(lines.contains(QStringLiteral("Could not save %1: %2")
                                       .arg(QString::fromLatin1(what), reason)))
            << what << ": " << lines.join(QLatin1Char('|')).toStdString();
    // Opened again by name, so the check would also notice a file that had been replaced rather
    // than overwritten.
    ASSERT_TRUE(playlistFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(playlistFile.readAll(), before);
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(settingsFile.readAll(), settingsBefore);
}

// Two rows share one page controller. Moving from one to the other must leave the page's widget
// where it is, yet the page must still learn which row the user came from.
TEST_F(MenusTest, SameViewIsNotSwappedButTheReturnItemStillMoves)
{
    TestController &app = launch();
    auto *page = new ZVPlaceholderController(QStringLiteral("shared"));
    auto first = std::make_shared<SourceItem>();
    first->setName(QStringLiteral("first"));
    first->setController(page);
    auto second = std::make_shared<SourceItem>();
    second->setName(QStringLiteral("second"));
    second->setController(page);
    // The test's group is added to the rows that are already there, so the controller keeps its
    // own rows while the list is replaced.
    QList<SourceItemPtr> items = app.sourceListItems();
    auto group = std::make_shared<SourceItem>();
    group->setName(QStringLiteral("TEST"));
    group->setIsGroupItem(true);
    group->setIsLeaf(false);
    group->setChildren({first, second});
    items.append(group);
    app.sourceListController()->setContent(items);
    // Both test rows are children of the group, so the group is opened before they are selected.
    app.expandSourceItems();

    app.selectSourceListItem(first.get());
    ASSERT_EQ(app.currentView(), static_cast<QWidget *>(page->view()));
    // Parent and geometry are noted after the first selection. Taking the view out and putting it
    // back would show as a changed parent or frame.
    const QRect frame = page->view()->geometry();
    QWidget *parent = page->view()->parentWidget();
    app.selectSourceListItem(second.get());
    EXPECT_EQ(app.currentView(), static_cast<QWidget *>(page->view()));
    EXPECT_EQ(page->view()->parentWidget(), parent);
    EXPECT_EQ(page->view()->geometry(), frame);
    // The second selection leaves from the first row, so that is the row to return to, although
    // the view did not change.
    EXPECT_EQ(page->returnSourceItem(), first);
}

TEST_F(MenusTest, MenuTitlesAndCloseTabFollowTheState)
{
    TestController &app = launch();
    ZVMainMenu *menu = app.mainMenu();
    ASSERT_TRUE(menu);
    // Pairs each menu's object name, used to find it, with the title the user sees. Titles are
    // compared through plain(), so a mnemonic may move to another letter without failing the test.
    const struct
    {
        const char *name;
        const char *title;
    } menus[] = {{"applicationMenu", "Zarvel"}, {"fileMenu", "File"},
                 {"viewMenu", "View"},           {"controlsMenu", "Controls"},
                 {"ofInterestMenu", "Of Interest"}, {"windowMenu", "Window"},
                 {"helpMenu", "Help"}};
    for (const auto &m : menus) {
        const QMenu *titled = barMenu(app, QString::fromLatin1(m.name));
        EXPECT_TRUE(titled && plain(titled->title()) == QString::fromLatin1(m.title)) << m.title;
    }

    QAction *play = menu->itemForAction(QStringLiteral("play:"));
    ASSERT_TRUE(play);
    QMenu *controls = barMenu(app, QStringLiteral("controlsMenu"));
    // The test refreshes the menu by hand instead of opening it. Item titles and enabled states
    // show the application's state as of the last validate(), so each change below is followed by
    // another call.
    ZVMainMenu::validate(controls);
    // The key is drawn in the shortcut column, not written into the title.
    EXPECT_EQ(plain(play->text()), QStringLiteral("Play\tSpace"));
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(play->shortcut().isEmpty()) << "space stays the window's key";
    app.playing = true;
    ZVMainMenu::validate(controls);
    EXPECT_EQ(plain(play->text()), QStringLiteral("Stop\tSpace"));

    // Close Tab: off while another screen is shown, on with the browser and a tab.
    closeAllTabs();
    QMenu *file = barMenu(app, QStringLiteral("fileMenu"));
    QAction *closeTab = menu->itemForAction(QStringLiteral("closeTab:"));
    ZVMainMenu::validate(file);
    EXPECT_FALSE(closeTab->isEnabled());
    // Opening a tab also brings the browser to the front, which the next check confirms; both are
    // needed for Close Tab to be enabled.
    ZVBrowserController::sharedInstance().showViewFromController(
        new ZVPlaceholderController(QStringLiteral("a tab")), QStringLiteral("a tab"), QImage(),
        true);
    ASSERT_EQ(app.currentView(),
              static_cast<QWidget *>(ZVBrowserController::sharedInstance().view()));
    ZVMainMenu::validate(file);
    EXPECT_TRUE(closeTab->isEnabled());
    // Closing the only tab must both remove it and, after the next validation, turn the item off
    // again.
    closeTab->trigger();
    EXPECT_FALSE(browserTabs().contains(QStringLiteral("a tab")));
    ZVMainMenu::validate(file);
    EXPECT_FALSE(closeTab->isEnabled());
    // Check for Updates is always there.
    QAction *updates = menu->itemForAction(QStringLiteral("checkForUpdates:"));
    // Hidden on purpose, so the check shows that validation makes the item visible again, not just
    // that nothing had hidden it.
    updates->setVisible(false);
    ZVMainMenu::validate(barMenu(app, QStringLiteral("applicationMenu")));
    EXPECT_TRUE(updates->isVisible() && updates->isEnabled());

    // Columns: enabled only while an item table has the focus, and filled by that table.
    QMenu *view = menu->viewMenu();
    app.menuNeedsUpdate(view);
    EXPECT_FALSE(menu->columnsMenu()->menuAction()->isEnabled());
    auto *page = new ZVPlaceholderController(QStringLiteral("table page"));
    QWidget *table = makeItemTable(page->view());
    app.changeCurrentViewToView(page->view());
    table->setFocus();
    // The focus arrives with a later event. The Columns item depends on which widget has it, so
    // validating sooner would test the old state.
    ZV_WAIT_UNTIL(app.mainWindow()->focusWidget() == table);
    app.menuNeedsUpdate(view);
    EXPECT_TRUE(menu->columnsMenu()->menuAction()->isEnabled());
    // Must be gone after the update: the lists below are compared whole, so an entry left from an
    // earlier filling would appear as a third column.
    menu->columnsMenu()->addAction(QStringLiteral("stale"));
    app.menuNeedsUpdate(menu->columnsMenu());
    QStringList columns;
    QList<bool> checked;
    // The names and the check marks are gathered in step. The fixture's table has "Track" checked
    // and "Artists" unchecked, so a menu that marked everything alike would fail.
    for (QAction *item : menu->columnsMenu()->actions()) {
        columns.append(item->text());
        checked.append(item->isChecked());
    }
    EXPECT_EQ(columns, QStringList({QStringLiteral("Track"), QStringLiteral("Artists")}));
    EXPECT_EQ(checked, QList<bool>({true, false}));
}

TEST_F(MenusTest, TheOfInterestMenuHasItsAddAndRemoveEntriesWhenItOpens)
{
    TestController &app = launch();
    QMenu *menu = barMenu(app, QStringLiteral("ofInterestMenu"));
    ASSERT_TRUE(menu);
    // The empty strings are separators, whose text is empty. The position of every entry counts,
    // because the loop below finds the last two by number.
    const QStringList expected{"Manage Artists, Labels and Genres...",
                               "Update Now",
                               "Reset Last Update Time",
                               "",
                               "Add Artist",
                               "Add Label",
                               "Add Genre",
                               "",
                               "Remove Artist",
                               "Remove Label",
                               "Remove Genre",
                               "",
                               "Add All to Of Interest",
                               "Remove All from Of Interest"};
    // Opened twice: the entries are made once, and with no item table selected they are off.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        menu->popup(app.mainWindow()->geometry().center());
        ZV_WAIT_UNTIL(menu->isVisible());
        QStringList titles;
        for (QAction *item : menu->actions()) {
            titles.append(plain(item->text()));
            // Covers entries that carry a submenu and the last two. The title has been appended
            // already, so the size is the entry's position counted from one: "Add All to Of
            // Interest" is number 13 and "Remove All from Of Interest" number 14, while the
            // separator before them is number 12.
            if (item->menu() || titles.size() > 12) {
                EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
            }
        }
        EXPECT_EQ(titles, expected);
        menu->hide();
    }
}

TEST_F(MenusTest, DockMenuShowsThePlayingTrackAndWhetherItCanBeBought)
{
    TestController &app = launch();
    QMenu *dock = app.applicationDockMenu();
    QStringList titles;
    for (QAction *item : dock->actions())
        titles.append(item->text());
    // With no track set, the menu holds just these two items; the track's entries come only with a
    // track.
    EXPECT_EQ(titles, QStringList({QStringLiteral("Show Zarvel"), QStringLiteral("Quit Zarvel")}));

    // Created as not available in the territory, so the crate item must be present but disabled,
    // with the reason in its tool tip.
    auto track = make<ZVTrack>(1000001, false);
    auto performer = make<ZVPerformer>(200001);
    track->setPerformers({performer});
    app.track = track;
    // The menu is asked for again after each change of track or state, and the items are looked up
    // afresh by tag, as an earlier call's items may have been replaced.
    dock = app.applicationDockMenu();
    QAction *crate = AppController::dockItemWithTag(dock, AppController::kDockAddToCrateTag);
    ASSERT_TRUE(crate);
    EXPECT_FALSE(crate->isEnabled());
    EXPECT_EQ(crate->toolTip(), QStringLiteral("This item is not available in your territory"));
    // The track's line is indented by four spaces, which sets it off from the entries around it.
    EXPECT_TRUE(AppController::dockItemWithTag(dock, AppController::kDockTrackTag)
                    ->text()
                    .startsWith(QStringLiteral("    ")));
    EXPECT_FALSE(
        AppController::dockItemWithTag(dock, AppController::kDockPerformersTag)->isEnabled());
    EXPECT_EQ(AppController::dockItemWithTag(dock, AppController::kDockPlayTag)->text(),
              QStringLiteral("Play"));

    // The same track is made available and set playing in one step; asking for the menu once more
    // must turn on the crate item and change "Play" to "Stop".
    track->setIsValidTerritory(true);
    app.playing = true;
    dock = app.applicationDockMenu();
    EXPECT_TRUE(
        AppController::dockItemWithTag(dock, AppController::kDockAddToCrateTag)->isEnabled());
    EXPECT_EQ(AppController::dockItemWithTag(dock, AppController::kDockPlayTag)->text(),
              QStringLiteral("Stop"));
    app.track = nullptr;
}

TEST_F(MenusTest, OpenedDocumentsGoToTheirSubsystemsWithOneRaise)
{
    TestController &app = launch();
    const QString folder = zv::test::makeScratchFolder(QStringLiteral("documents"));
    const QString crate = folder + QStringLiteral("/set.crate");
    const QString otherCrate = folder + QStringLiteral("/other.crate");
    const QString mp3 = folder + QStringLiteral("/song.mp3");
    const QString text = folder + QStringLiteral("/notes.txt");
    // These files hold one meaningless byte. For the crates the test checks only that their paths
    // reach the import, which shows in the log, not that anything is read from them.
    for (const QString &path : {crate, otherCrate, text}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // A real MP3 frame header, so that the content type is found from the bytes.
    ASSERT_EQ(
        zv::test::runProcess(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("anullsrc=r=44100:cl=mono"), QStringLiteral("-t"),
                              QStringLiteral("0.2"), mp3}),
        0);
    // Counts the signal for the main window coming forward. Four files are opened in one call
    // below, and the window must be raised once, not once per file.
    int raised = 0;
    QObject::connect(&app, &AppController::mainWindowBroughtForward, [&] { ++raised; });
    // Crates, a text file and a song are mixed on purpose, with the two crates apart, so that each
    // file has to be sorted out by its kind and not by its place in the list.
    app.openFiles({crate, text, mp3, otherCrate});
    EXPECT_EQ(raised, 1);
    // The first crate is expected in the log as soon as the call returns, whereas the second waits
    // for its turn.
    EXPECT_TRUE(logged(crate));
    // Crate files opened together are imported each in turn.
    ZV_WAIT_UNTIL(logged(otherCrate));
    // The tagger reads the file's tags in the background before listing it.
    ZV_WAIT_UNTIL(ZVArtworkTaggerController::sharedInstance().files().contains(mp3));
    EXPECT_EQ(app.selectedSourceListItem(),
              ZVArtworkTaggerController::sharedInstance().sourceItem().get());
}

TEST_F(MenusTest, SettingsButtonsOpenTheirPreferencePanes)
{
    launch();
    ZVArtworkTaggerController::sharedInstance().showSettings();
    ZVPreferencesController &preferences = ZVPreferencesController::sharedInstance();
    EXPECT_EQ(preferences.activeIdentifier(), ZVTaggingToolbarItemIdentifier);
    // An ASSERT, because the following lines use the pointer.
    ASSERT_NE(preferences.window(), nullptr);
    EXPECT_TRUE(preferences.window()->isVisible());

    ZVDownloadController::sharedInstance().showSettings(nullptr);
    EXPECT_EQ(preferences.activeIdentifier(), ZVDownloadsToolbarItemIdentifier);
    // The preferences controller is shared and outlives this test, so its window is closed here
    // and cannot take the focus from the next one.
    preferences.window()->close();
}

TEST_F(MenusTest, NoticeClicksActByType)
{
    TestController &app = launch();
    closeAllTabs();
    auto track = make<ZVTrack>(1000001);
    auto release = make<ZVRelease>(300001);
    // The release's name is what its tab is titled with, so a name of its own makes the tab easy
    // to recognise.
    release->setName(QStringLiteral("The Release"));
    track->setReleaseInfo(release);
    app.track = track;
    // The notice carries no identifier: the track is the one playing at the time of the click,
    // which here comes from the field set above.
    app.notificationClicked({{QStringLiteral("Type"), QStringLiteral("Currently playing track")}});
    EXPECT_TRUE(browserTabs().contains(QStringLiteral("The Release")));
    // The playing track's row is selected once the release's tracks are there.
    EXPECT_TRUE(selectedTrackOfVisibleRelease() == 1000001);

    // A download the Downloaded list no longer holds opens nothing; a listed one is shown.
    ZVDownloadController &downloads = ZVDownloadController::sharedInstance();
    // Noted first, because the click on the unknown download must leave the selection as it was.
    SourceItem *before = app.selectedSourceListItem();
    app.notificationClicked({{QStringLiteral("Type"), QStringLiteral("Download finished")},
                             {QStringLiteral("Identifier"), 800001}});
    EXPECT_EQ(app.selectedSourceListItem(), before);
    auto finished = make<ZVDownload>(800001);
    finished->setTrack(track);
    // The list stores items in their variant form, hence the conversion. With download 800001 in
    // the list, the very same click that did nothing before must now select the Downloaded row.
    downloads.downloadedController()->addObject(zv::archivableVariant(finished));
    app.notificationClicked({{QStringLiteral("Type"), QStringLiteral("Download finished")},
                             {QStringLiteral("Identifier"), 800001}});
    EXPECT_EQ(app.selectedSourceListItem(), downloads.downloadedItem().get());
    // Without a type nothing happens.
    const int tabs = browserTabs().size();
    // The identifier alone is not enough to decide what to open, so the number of tabs must stay
    // the same.
    app.notificationClicked({{QStringLiteral("Identifier"), 1}});
    EXPECT_EQ(browserTabs().size(), tabs);
    app.track = nullptr;
}

TEST_F(MenusTest, ShowPlayingTrackClickedInTheMenuSelectsTheTrackInItsRelease)
{
    TestController &app = launch();
    closeAllTabs();
    // The identifiers come from the store's own catalogue, so the tracks selected below are ones
    // the release page can list. Two are needed, one for each round.
    const QJsonArray tracks = store().catalogue().value(QStringLiteral("releaseTracks")).toArray();
    ASSERT_GE(tracks.size(), 2);
    auto release = make<ZVRelease>(store().catalogue().value(QStringLiteral("firstRelease")).toInteger());
    // Builds a new track object each time, linked to the one release, so the page has to find the
    // row by identifier rather than by object.
    auto track = [&](int index) {
        auto t = make<ZVTrack>(tracks.at(index).toInteger());
        t->setReleaseInfo(release);
        return t;
    };
    ZVMainMenu *menu = app.mainMenu();
    QMenu *controls = barMenu(app, QStringLiteral("controlsMenu"));
    QAction *show = menu->itemForAction(QStringLiteral("showDetailsOfCurrentPlayingTrack:"));
    ASSERT_TRUE(controls && show);
    // Once with the release's tab new, once with it open on another track.
    for (int index : {0, 1}) {
        app.track = track(index);
        controls->popup(app.mainWindow()->mapToGlobal(QPoint(100, 60)));
        ASSERT_TRUE(zv::test::waitUntil([controls] { return controls->isVisible(); }));
        QTest::mouseClick(controls, Qt::LeftButton, {}, controls->actionGeometry(show).center());
        // In the second round the release's tab is already open with the first track selected. The
        // helper accepts any single selected row, so the menu click itself must have moved the
        // selection by then.
        EXPECT_EQ(selectedTrackOfVisibleRelease(), tracks.at(index).toInteger()) << index;
    }
    // Two clicks for tracks of one release must share a tab.
    EXPECT_EQ(browserTabs().size(), 1);
    app.track = nullptr;
}

TEST_F(MenusTest, EditMenuUndoesAndRedoesCrateEditsInTheStoreFile)
{
    TestController &app = launch();
    // The crates can be read and edited only once the store is open. The second wait then makes
    // sure that its file holds them too, since the comparisons below are made against the file.
    ZV_WAIT_UNTIL(ZVApplication::contextIsReady());
    ZV_WAIT_UNTIL(!storedCrateNames(app).isEmpty());
    const QStringList before = storedCrateNames(app);
    // A rename, as the source list's in-place edit ends it, and a new crate from the menu.
    ZVCrateSourceItem *row = nullptr;
    // Takes the first crate row in the source list; rows of other kinds fail the cast.
    for (const SourceItemPtr &item : app.allSourceListItems())
        if (auto *crate = dynamic_cast<ZVCrateSourceItem *>(item.get()); crate && !row)
            row = crate;
    ASSERT_TRUE(row);
    const QString renamed = QStringLiteral("Friday Set");
    row->setName(renamed);
    ZV_WAIT_UNTIL(storedCrateNames(app).contains(renamed));
    clickMenuItem(app, QStringLiteral("fileMenu"), QStringLiteral("addCrate:"));
    ZV_WAIT_UNTIL(storedCrateNames(app).size() == before.size() + 1);
    // The state after both edits, kept for the comparison after the second redo.
    const QStringList edited = storedCrateNames(app);

    // Undo takes the new crate away (its row too), then the rename; Redo puts both back.
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("undo:"));
    // Read without waiting: by the time the menu has closed, the undo must already have reached
    // the file.
    EXPECT_EQ(storedCrateNames(app).size(), before.size());
    // The row renamed earlier must still be in the list. Undoing the creation takes away the new
    // crate's row and no other.
    EXPECT_TRUE(app.sourceListController()->indexForItem(row).isValid());
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("undo:"));
    EXPECT_EQ(storedCrateNames(app), before);
    EXPECT_NE(row->name(), renamed);
    // Two edits were made and two undone, so nothing is left to undo and the item must be off.
    ZVMainMenu::validate(barMenu(app, QStringLiteral("editMenu")));
    EXPECT_FALSE(app.mainMenu()->itemForAction(QStringLiteral("undo:"))->isEnabled());
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("redo:"));
    EXPECT_EQ(row->name(), renamed);
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("redo:"));
    EXPECT_EQ(storedCrateNames(app), edited);
    int crateRows = 0;
    // Counts the rows rather than looking for names, so a row that redo had added twice, or left
    // out, would show as a different number from the file's.
    for (const SourceItemPtr &item : app.allSourceListItems())
        crateRows += dynamic_cast<ZVCrateSourceItem *>(item.get()) ? 1 : 0;
    EXPECT_EQ(crateRows, edited.size());
}

TEST_F(MenusTest, ACrateDeletedFromItsRowMenuComesBackWithItsEntriesByUndo)
{
    TestController &app = launch();
    ZV_WAIT_UNTIL(ZVApplication::contextIsReady());
    ZV_WAIT_UNTIL(!storedCrateNames(app).isEmpty());
    // Turns off the question asked before a crate is deleted, so that the click on Delete acts at
    // once.
    defaults().setBool(true, QStringLiteral("deleteCrateAlertSuppress"));
    // A new crate (the default one is kept), with a track in it.
    const QStringList start = storedCrateNames(app);
    clickMenuItem(app, QStringLiteral("fileMenu"), QStringLiteral("addCrate:"));
    ZV_WAIT_UNTIL(storedCrateNames(app).size() == start.size() + 1);
    const QStringList before = storedCrateNames(app);
    // Searches the list by name at each call. The delete removes the row and undo brings one back,
    // so the test looks it up again instead of using the pointer from before.
    auto rowOfCrate = [&app](const QString &name) -> ZVCrateSourceItem * {
        for (const SourceItemPtr &item : app.allSourceListItems())
            if (auto *crate = dynamic_cast<ZVCrateSourceItem *>(item.get());
                crate && crate->name() == name)
                return crate;
        return nullptr;
    };
    QString name;
    // The new crate's name is chosen by the application, so it is found as the one name that was
    // not there before the menu click.
    for (const QString &crate : before)
        if (!start.contains(crate))
            name = crate;
    ZVCrateSourceItem *row = rowOfCrate(name);
    ASSERT_TRUE(row);
    auto track = make<ZVTrack>(1000002);
    // The crate must hold something, or the undo could not show that entries return together with
    // the crate.
    ASSERT_TRUE(ZVCrateUtils::addToCrate(row->object(), track));

    // The row's menu, as a right click opens it: Delete.
    QMenu *menu = row->contextMenu();
    QAction *remove = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Delete"))
            remove = action;
    ASSERT_TRUE(remove);
    menu->popup(app.mainWindow()->mapToGlobal(QPoint(60, 200)));
    ASSERT_TRUE(zv::test::waitUntil([menu] { return menu->isVisible(); }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    ZV_WAIT_UNTIL(storedCrateNames(app).size() == before.size() - 1);
    // The track was put into this crate only, so after the delete no crate may claim to contain
    // it.
    EXPECT_FALSE(ZVCrateUtils::crateContainsItem(*track));

    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("undo:"));
    EXPECT_EQ(storedCrateNames(app), before);
    EXPECT_TRUE(ZVCrateUtils::crateContainsItem(*track)) << "its entry back with it";
    EXPECT_TRUE(rowOfCrate(name)) << "its row back in the source list";
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("redo:"));
    EXPECT_EQ(storedCrateNames(app).size(), before.size() - 1);
    EXPECT_FALSE(rowOfCrate(name));
}

TEST_F(MenusTest, UndoActsOnTheTaggersWritesWhileItsScreenIsShown)
{
    TestController &app = launch();
    ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
    struct Write : QUndoCommand
    {
        explicit Write(int *undone) : undone(undone) {}
        void undo() override { ++*undone; }
        void redo() override {}
        int *undone;
    };
    int undone = 0;
    // The stack takes ownership of the command.
    tagger.undoStack()->push(new Write(&undone));
    app.selectSourceListItem(tagger.sourceItem().get());
    // The Edit menu decides by the screen that is shown, so the click must wait until the tagger's
    // view has taken its place.
    ZV_WAIT_UNTIL(app.currentView() == tagger.viewIfLoaded());
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("undo:"));
    EXPECT_EQ(undone, 1);
    // The command points to a local variable of this test while the stack belongs to a shared
    // controller. Clearing the stack deletes the command before that variable goes out of scope.
    tagger.undoStack()->clear();
}

TEST_F(MenusTest, EditCommandsActOnTheFocusedTextField)
{
    TestController &app = launch();
    // Found by object name within the main window, so the test does not depend on where the field
    // is placed.
    auto *field = app.mainWindow()->findChild<QLineEdit *>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    field->setFocus();
    ZV_WAIT_UNTIL(field->hasFocus());
    // Typed straight into the widget, but the commands that follow go through the menu. Opening a
    // menu must not make the application lose track of the field they are meant for.
    QTest::keyClicks(field, QStringLiteral("deep house"));
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("selectAll:"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("deep house"));
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("cut:"));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("deep house"));
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("paste:"));
    EXPECT_EQ(field->text(), QStringLiteral("deep house"));
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("undo:"));
    // Undo takes back the paste, which leaves the field as it was after the cut. It is the field's
    // own undo that runs while the field has the focus, not that of the crate edits.
    EXPECT_TRUE(field->text().isEmpty());
    field->clear();
}

TEST_F(MenusTest, FindOpensEveryFilterBarFromTheKeyboard)
{
    // Of Interest seen before and just checked: a first look, or a check due, would run the
    // robot, which asks for the account's password.
    defaults().setBool(true, ZVOfInterestController::kHasSeenOfInterestKey);
    defaults().setObject(QDateTime::currentDateTimeUtc(), ZVOfInterestController::kLastCheckTimeKey);
    TestController &app = launch();
    ZVDownloadController &downloads = ZVDownloadController::sharedInstance();
    ZVOfInterestController &ofInterest = ZVOfInterestController::sharedInstance();
    // What differs between the screens is held as functions and not as pointers, so a screen or
    // its filter bar is asked for when it is needed, after its row has been selected.
    struct Screen
    {
        const char *name;
        std::function<SourceItem *()> row;
        std::function<bool()> filterShown;
        std::function<void()> hideFilter; // where the screen opens with it shown
    };
    const Screen screens[] = {
        {"Downloaded", [&] { return downloads.downloadedItem().get(); },
         [&] {
             ZVSearchBarController *bar = downloads.downloadedScreen()->searchBarController();
             return bar->isShown() && bar->searchField()->hasFocus();
         },
         {}},
        {"Releases of interest", [&] { return ofInterest.releaseSourceItem().get(); },
         [&] {
             return !ofInterest.releasesOfInterestFilterSplitView()
                         ->isCollapsibleSubviewCollapsed();
         },
         [&] { ofInterest.releasesOfInterestFilterSplitView()->toggleCollapse(); }},
        {"Charts of interest", [&] { return ofInterest.chartSourceItem().get(); },
         [&] {
             ZVSearchBarController *bar = ofInterest.chartsOfInterestSearchBarController();
             return bar->isShown() && bar->searchField()->hasFocus();
         },
         [&] { ofInterest.chartsOfInterestSearchBarController()->hideSearchBar(); }},
    };
    for (const Screen &screen : screens) {
        SCOPED_TRACE(screen.name);
        app.selectSourceListItem(screen.row());
        // Selecting a row may build its screen, so the test waits until the row is selected and
        // some view is visible before asking about the filter.
        ZV_WAIT_UNTIL(app.selectedSourceListItem() == screen.row() && app.currentView()
                      && app.currentView()->isVisible());
        // An empty function tests as false, so screens that open without a filter skip this. For
        // the others the filter has to be hidden first, or Ctrl+F would have nothing to show.
        if (screen.hideFilter && screen.filterShown())
            screen.hideFilter();
        activate(app.mainWindow());
        // Guards the check that follows: if the filter were already visible, the wait after the
        // key press would pass without the key having done anything.
        ASSERT_FALSE(screen.filterShown());
        ASSERT_TRUE(pressKeys("ctrl+f"));
        ZV_WAIT_UNTIL(screen.filterShown());
    }
}

TEST_F(MenusTest, CopyAndCopyLinkTakeTheClickedRowOfAList)
{
    TestController &app = launch();
    ZVDownloadController &downloads = ZVDownloadController::sharedInstance();
    app.selectSourceListItem(downloads.downloadedItem().get());
    ZVDownloadListScreen *screen = downloads.downloadedScreen();
    ZV_WAIT_UNTIL(screen && app.currentView() == screen->viewIfLoaded());
    auto download = make<ZVDownload>(800001);
    auto track = make<ZVTrack>(1000001);
    track->setName(QStringLiteral("Glass Current"));
    download->setTrack(track);
    download->setStatus(ZVDownloader::Done);
    // Replaces the whole list instead of adding to it, so downloads left by other tests do not
    // count and the row expected at index 0 is this one.
    downloads.downloadedController()->setContent({zv::archivableVariant(download)});
    ZVTableView *table = screen->tableView();
    ZV_WAIT_UNTIL(table->rowCount() == 1);
    // Emptied so that the text and the link read below can only come from this test's commands.
    QGuiApplication::clipboard()->clear();
    ZVMainMenu::validate(barMenu(app, QStringLiteral("editMenu")));
    EXPECT_FALSE(app.mainMenu()->itemForAction(QStringLiteral("copyLink:"))->isEnabled())
        << "no row selected";

    // Item views take mouse events on their viewport, and the rectangle of the cell is in the
    // viewport's coordinates. A click is used because the selection it makes is what the commands
    // work on.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, 0)).center());
    ZV_WAIT_UNTIL(table->selectedItems().size() == 1);
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("copyLink:"));
    // The link is placed as a URL in the clipboard's data, not just as text, so it can be pasted
    // where a link is expected.
    const QList<QUrl> links = QGuiApplication::clipboard()->mimeData()->urls();
    ASSERT_EQ(links.size(), 1);
    EXPECT_TRUE(links.first().isValid());
    EXPECT_FALSE(links.first().isRelative());
    clickMenuItem(app, QStringLiteral("editMenu"), QStringLiteral("copy:"));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_FALSE(copied.isEmpty());
    EXPECT_NE(copied, links.first().toString()) << "Copy gives the row's text, not its link";
}

TEST_F(MenusTest, WithoutATrayHideAndCloseWindowMinimiseAndTheTrayItemsAreInTheMenu)
{
    TestController &app = launch();
    ASSERT_FALSE(app.hasTrayIcon()) << "the test's X server has no tray";
    ZVMainWindow *window = app.mainWindow();
    // Ctrl+H hides and Ctrl+Shift+W closes the window. With no tray to bring it back from, both
    // must minimise it instead.
    for (const char *keys : {"ctrl+h", "ctrl+shift+w"}) {
        SCOPED_TRACE(keys);
        // Needed in each round: the window was minimised in the round before, and the keys go to
        // whichever window has the focus.
        activate(window);
        ASSERT_TRUE(pressKeys(keys));
        ZV_WAIT_UNTIL(window->isMinimized());
        EXPECT_TRUE(window->isVisible()) << "still in the desktop's task bar";
        // The same action as the hot key; it must undo either way of putting the window away.
        app.toggleHideStateAction();
        ZV_WAIT_UNTIL(!window->isMinimized() && window->isVisible());
    }

    // The tray menu's crate item: the Controls menu's "Add Playing Track to Crate".
    ZV_WAIT_UNTIL(ZVApplication::contextIsReady());
    QMenu *crates = app.mainMenu()->addPlayingTrackToCrateMenu();
    QMenu *controls = barMenu(app, QStringLiteral("controlsMenu"));
    ASSERT_TRUE(crates && controls);
    // Sends the signal Qt gives before showing a menu, which is enough to make the application
    // update the submenu without a popup on screen.
    Q_EMIT controls->aboutToShow();
    EXPECT_FALSE(crates->menuAction()->isEnabled()) << "nothing plays";
    auto track = make<ZVTrack>(1000001);
    app.track = track;
    // Repeated because the track was set after the last update; the submenu does not follow the
    // field by itself.
    Q_EMIT controls->aboutToShow();
    EXPECT_TRUE(crates->menuAction()->isEnabled());
    ASSERT_FALSE(crates->actions().isEmpty());
    crates->actions().first()->trigger();
    EXPECT_TRUE(ZVCrateUtils::crateContainsItem(*track));
    app.track = nullptr;
}

TEST_F(MenusTest, ClickingAFinishedDownloadsNoticeShowsItsDownloadedRow)
{
    // The desktop's notification service, on a connection of its own to the session bus.
    using zv::test::FakeNotificationService;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("fake-notifications"));
    FakeNotificationService service;
    ASSERT_TRUE(service.registerOn(bus));
    TestController &app = launch();
    defaults().setBool(true, ZVDownloadController::kNotificationsKey);
    ZVDownloadController &downloads = ZVDownloadController::sharedInstance();
    SourceItem *before = app.selectedSourceListItem();
    // The Downloaded row must not be selected to begin with, or the wait at the end would pass
    // without the click having done anything.
    ASSERT_NE(before, downloads.downloadedItem().get());

    // The engine reports a finished file; its notice goes up.
    auto finished = make<ZVDownload>(800003);
    finished->setTrack(make<ZVTrack>(1000003));
    finished->setStatus(ZVDownloader::Done);
    finished->setReceivedDate(QDateTime::currentDateTimeUtc());
    // Calls the controller's callback directly, as if a file had just been finished, so nothing
    // has to be downloaded.
    downloads.downloaderDidEnd(downloads.availableDownloader(), finished);
    ZV_WAIT_UNTIL(service.notices.size() == 1);
    EXPECT_EQ(service.notices.first().summary, QStringLiteral("Download Complete"));
    // The notice alone must not move the selection; that is left to the click.
    EXPECT_EQ(app.selectedSourceListItem(), before);

    // The user clicks it: the Downloaded row is selected.
    Q_EMIT service.ActionInvoked(FakeNotificationService::kFirstId, QStringLiteral("default"));
    ZV_WAIT_UNTIL(app.selectedSourceListItem() == downloads.downloadedItem().get());
    FakeNotificationService::unregisterFrom(bus);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
}

TEST_F(MenusTest, ADownloadsAnswerArrivingAfterTheApplicationHasGoneIsNotHeard)
{
    // The Downloaded list is read when its row is shown; its answer is slow.
    zv::test::SampleStoreSwitch slow;
    slow.path = QStringLiteral("/en-US/xml/user/downloads/downloaded");
    slow.count = 1;
    // Long enough for the controller to be destroyed between the request and its answer. The test
    // later spins the event loop for 900 ms, well past this half second.
    slow.delay = 0.5;
    ASSERT_TRUE(store().addSwitch(slow));
    // Requests from before the launch must not make asked() true too early.
    store().clearRequests();
    TestController &app = launch();
    ZVDownloadController &downloads = ZVDownloadController::sharedInstance();
    app.selectSourceListItem(downloads.downloadedItem().get());
    auto asked = [] {
        for (const auto &request : store().requests())
            if (request.path == QStringLiteral("/en-US/xml/user/downloads/downloaded"))
                return true;
        return false;
    };
    ZV_WAIT_UNTIL(asked());
    // The application (and its store) goes while the answer is on its way; the downloads
    // controller lives on and must not reach the store that is gone.
    controller.reset();
    // Checked twice: at once, because losing the application must end the busy state, and again
    // after the answer has had time to arrive, because it must not bring that state back.
    EXPECT_NE(downloads.downloadedItem()->statusType(), SourceItem::kStatusBusy);
    zv::test::spinEventLoop(std::chrono::milliseconds(900));
    EXPECT_NE(downloads.downloadedItem()->statusType(), SourceItem::kStatusBusy);
}

TEST_F(MenusTest, PlaybackMovesTheSelectionOnlyWhileInTheBackground)
{
    TestController &app = launch();
    defaults().setBool(true, QStringLiteral("playerMakeSelectionFollowCurrentTrack"));
    auto *page = new ListPage;
    auto row = std::make_shared<SourceItem>();
    row->setName(QStringLiteral("list"));
    row->setController(page);
    QList<SourceItemPtr> items = app.sourceListItems();
    items.append(row);
    app.sourceListController()->setContent(items);
    app.selectSourceListItem(row.get());
    auto track = make<ZVTrack>(1000001);
    auto release = make<ZVRelease>(300001);
    // The link that matters: the page does not know the track, 1000001, but answers for its
    // release, 300001.
    track->setReleaseInfo(release);
    app.track = track;

    // Called directly, with no player involved. The window was activated by launch(), so the
    // application counts as being in use and the setting alone must not be enough.
    app.playbackDidStart();
    EXPECT_EQ(page->shown, 0) << "an active application never moves the selection";

    // An ASSERT, since the rest of the test means nothing while the application is still active.
    ASSERT_TRUE(deactivateApplication());
    app.playbackDidStart();
    EXPECT_EQ(page->shown, 1) << "the list holds the track's release";
    defaults().setBool(false, QStringLiteral("playerMakeSelectionFollowCurrentTrack"));
    app.playbackDidStart();
    // With the setting off the count stays at one, although the application is still in the
    // background.
    EXPECT_EQ(page->shown, 1);
    app.track = nullptr;
}

TEST_F(MenusTest, StoredHotKeysReachTheirActions)
{
    if (!zv::GlobalHotKeys::shared().isAvailable())
        GTEST_SKIP() << "needs an X11 display";
    const int f8 = 0xffc5;
    const int controlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    // Stored before launch(), because the start-up is what reads and registers the hot keys.
    defaults().setObject(zv::KeyCombination{f8, controlShift}.toDictionary(),
                         QStringLiteral("kZVGlobalHotKeyHideUnhide"));
    // Stored without the product prefix: no hot key of that name exists.
    defaults().setObject(zv::KeyCombination{0xffc6, controlShift}.toDictionary(),
                         QStringLiteral("kGlobalHotKeyPlayNextRelease"));
    TestController &app = launch();
    zv::GlobalHotKeys &hotKeys = zv::GlobalHotKeys::shared();
    EXPECT_TRUE(hotKeys.isRegistered(QStringLiteral("kZVGlobalHotKeyHideUnhide")));
    EXPECT_FALSE(hotKeys.isRegistered(QStringLiteral("kZVGlobalHotKeyPlayNextRelease")));
    EXPECT_FALSE(hotKeys.isRegistered(QStringLiteral("kGlobalHotKeyPlayNextRelease")));

    // The test's X server has no tray: hiding minimises.
    ASSERT_TRUE(pressKeys("ctrl+shift+F8"));
    ZV_WAIT_UNTIL(app.mainWindow()->isMinimized());
    // The same key brings the window back. The window is minimised and without focus by now, so
    // this also shows that the hot key works when the application is not in front.
    ASSERT_TRUE(pressKeys("ctrl+shift+F8"));
    ZV_WAIT_UNTIL(app.mainWindow()->isVisible() && !app.mainWindow()->isMinimized());

    // The prefixed identifier registers; a changed combination replaces the old one.
    defaults().setObject(zv::KeyCombination{0xffc6, controlShift}.toDictionary(),
                         QStringLiteral("kZVGlobalHotKeyPlayNextRelease"));
    defaults().setObject(zv::KeyCombination{0xffc7, controlShift}.toDictionary(),
                         QStringLiteral("kZVGlobalHotKeyHideUnhide"));
    // The stored values are not watched here: the new combinations take effect through this call.
    app.loadGlobalHotKeys();
    EXPECT_TRUE(hotKeys.isRegistered(QStringLiteral("kZVGlobalHotKeyPlayNextRelease")));
    EXPECT_EQ(hotKeys.combination(QStringLiteral("kZVGlobalHotKeyHideUnhide")).keyCode, 0xffc7);
    activate(app.mainWindow());
    // Ctrl+Shift+F8 was the combination before the change and must no longer do anything.
    ASSERT_TRUE(pressKeys("ctrl+shift+F8"));
    // There is no event to wait for when nothing should happen, so the event loop simply runs for
    // a while before the window is looked at.
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_FALSE(app.mainWindow()->isMinimized());
    // The replacement, stored above as 0xffc7. Its success also shows that key presses still
    // arrive, which gives the check before it its meaning.
    ASSERT_TRUE(pressKeys("ctrl+shift+F10"));
    ZV_WAIT_UNTIL(app.mainWindow()->isMinimized());
}

// The desktop's media keys and now-playing controls, as another process on the session bus
// sends them: the same actions as the hot keys and the tray, and the state read back.
TEST_F(MenusTest, MediaKeysOverTheSessionBusReachThePlayerAndReadItsState)
{
    TestController &app = launch();
    // These are recorded but not carried out, so no sound is played and the application survives
    // "Quit". Raise is not among them and really shows the window.
    app.swallowed = {QStringLiteral("play:"), QStringLiteral("next:"),
                     QStringLiteral("previous:"), QStringLiteral("terminate:")};
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.zarvel");
    // Calls one method with dbus-send and returns the printed reply. The service is in this very
    // process, so the event loop has to keep running while the tool waits for its answer; merely
    // blocking on the process would leave both waiting for each other.
    auto send = [&name](const QString &method, const QStringList &arguments = {}) {
        QByteArray out;
        QByteArray err;
        const int code = zv::test::runProcessServing(
            QStringLiteral("dbus-send"),
            QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                        QStringLiteral("--dest=") + name, QStringLiteral("/org/mpris/MediaPlayer2"),
                        method}
                + arguments,
            &out, &err);
        EXPECT_EQ(code, 0) << method.toStdString() << ": " << err.constData();
        return out;
    };
    // Properties are read through the standard Get method of D-Bus, with the interface and the
    // property name as typed string arguments. The reply is dbus-send's text, which is why the
    // checks look for fragments of it.
    auto property = [&send](const QString &interface, const QString &property) {
        return send(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                    {QStringLiteral("string:") + interface, QStringLiteral("string:") + property});
    };
    const QString root = QStringLiteral("org.mpris.MediaPlayer2");
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    EXPECT_TRUE(property(root, QStringLiteral("Identity")).contains("string \"Zarvel\""));
    EXPECT_TRUE(property(root, QStringLiteral("DesktopEntry")).contains("com.quillfen.zarvel"));

    // Play and Pause act only when they change the state; Stop pauses as the player does.
    app.performed.clear();
    // While stopped, PlayPause and Play each send "play:", and Pause sends nothing, as there is
    // nothing to pause: two entries.
    for (const char *method : {"PlayPause", "Play", "Pause"})
        send(player + QLatin1Char('.') + QLatin1String(method));
    // The field stays as set, because "play:" is swallowed and cannot change it. While playing,
    // Play sends nothing, Pause and Stop each send "play:", and Next and Previous send their own
    // actions. Together with the two from before, that makes the four "play:" entries expected.
    app.playing = true;
    for (const char *method : {"Play", "Pause", "Stop", "Next", "Previous"})
        send(player + QLatin1Char('.') + QLatin1String(method));
    app.playing = false;
    for (const char *method : {"Raise", "Quit"})
        send(root + QLatin1Char('.') + QLatin1String(method));
    EXPECT_EQ(app.performed,
              (QStringList{QStringLiteral("play:"), QStringLiteral("play:"),
                           QStringLiteral("play:"), QStringLiteral("play:"),
                           QStringLiteral("next:"), QStringLiteral("previous:"),
                           QStringLiteral("showMainWindow:"), QStringLiteral("terminate:")}));

    // A track starts, pauses, and comes to its end.
    auto track = make<ZVTrack>(1000001);
    track->setName(QStringLiteral("Night Drive"));
    track->setMixName(QStringLiteral("Dub"));
    auto artist = make<ZVPerformer>(501);
    artist->setName(QStringLiteral("Mira Vale"));
    // The role decides who is named: the performer marked "Artist" appears in the metadata, the
    // one marked "Remixer" does not. The remixer keeps the default name from make(), which the
    // check for "object 502" looks for.
    artist->setRef(QStringLiteral("Artist"));
    auto remixer = make<ZVPerformer>(502);
    remixer->setRef(QStringLiteral("Remixer"));
    track->setPerformers({artist, remixer});
    auto release = make<ZVRelease>(300001);
    release->setName(QStringLiteral("After Hours"));
    track->setReleaseInfo(release);
    app.track = track;
    app.playing = true;
    // Setting the fields tells nobody, so the player's notification is posted as the player would
    // do it.
    zv::NotificationCenter::defaultCenter().post(playbackDidStartNotification, nullptr);
    ZV_WAIT_UNTIL(property(player, QStringLiteral("PlaybackStatus")).contains("\"Playing\""));
    const QByteArray metadata = property(player, QStringLiteral("Metadata"));
    for (const char *expected : {"\"Night Drive - Dub\"", "\"Mira Vale\"", "\"After Hours\"",
                                 "object path \"/com_quillfen_zarvel/track/t1000001\""})
        EXPECT_TRUE(metadata.contains(expected)) << expected << "\n" << metadata.constData();
    EXPECT_FALSE(metadata.contains("object 502")) << "only the track's artists";
    app.playing = false;
    // The playing field is false both here and after the next notification. Only the kind of
    // notification tells a pause from the end of the track, and with it "Paused" from "Stopped".
    zv::NotificationCenter::defaultCenter().post(playbackDidStopNotification, nullptr);
    ZV_WAIT_UNTIL(property(player, QStringLiteral("PlaybackStatus")).contains("\"Paused\""));
    zv::NotificationCenter::defaultCenter().post(playbackDidFinishNotification, nullptr);
    ZV_WAIT_UNTIL(property(player, QStringLiteral("PlaybackStatus")).contains("\"Stopped\""));
    app.track = nullptr;
}

TEST_F(MenusTest, URLsOpenObjectsImportCratesSearchAndHandOnWebLinks)
{
    TestController &app = launch();
    // Links wait for the store's configuration; here it has come.
    ASSERT_TRUE(zv::test::waitUntil([&app] { return app.isConfigurationLoaded(); }));
    closeAllTabs();
    const QString web = store().baseUrl();
    // One link with everything it may set off; empty fields are checked as well, so a link must do
    // what is listed and nothing else. The rows fix the edges: "label/12x" and an identifier of
    // zeros open nothing, a search without a type counts as type 0, and a search without text does
    // not run. Pages of the store's own site open in the application if it can show them and
    // otherwise go to the browser.
    struct Case
    {
        QString url;
        QString tab;    // a browser tab it opens ("" none)
        QString crate;  // a shared crate it imports
        QString search; // a search it runs, as "type:text"
        bool handedOn;  // it goes to the user's browser
    } cases[] = {
        {"x-com-quillfen-zarvel://release/123", "...", {}, {}, false},
        {"x-com-quillfen-zarvel://track/123", {}, {}, {}, false},
        {"x-com-quillfen-zarvel://label/12x", {}, {}, {}, false},
        {"x-com-quillfen-zarvel://label/000000000000000000", {}, {}, {}, false},
        {web + "/en-US/html/content/release/detail/0", {}, {}, {}, true},
        {"x-com-quillfen-zarvel://crate/Ab_9-z", {}, "Ab_9-z", {}, false},
        // Everything after "crate/" is the identifier, whatever it holds: the sharing client
        // sends it as one escaped path segment.
        {"x-com-quillfen-zarvel://crate/../etc", {}, "../etc", {}, false},
        {"x-com-quillfen-zarvel://crate/mix.set%20one/2", {}, "mix.set one/2", {}, false},
        // A search page opens a tab of its own, titled with the text.
        {"x-com-quillfen-zarvel://search?q=deep%20house&type=label",
         "deep house",
         {},
         "5:deep house",
         false},
        {"x-com-quillfen-zarvel://search?q=deep&type=tracks", "deep", {}, "0:deep", false},
        {"x-com-quillfen-zarvel://search?q=release/5", "release/5", {}, "0:release/5", false},
        {"x-com-quillfen-zarvel://search?type=label", {}, {}, {}, false},
        {web + "/en-US/html/content/chart/detail/500001", "Trackmoor Top 100", {}, {}, false},
        {web.toUpper().replace("HTTP", "http") + "/en-US/html/content/artist/detail/200001",
         "...",
         {},
         {},
         false},
        {web + "/en-US/html/content/chart/list", {}, {}, {}, true},
        {"https://elsewhere.example/en-US/html/content/chart/detail/500001", {}, {}, {}, true},
        {"http://crate/abc", {}, {}, {}, true},
        {"file:///etc/passwd", {}, {}, {}, false},
        {"javascript:alert(1)", {}, {}, {}, false},
        {"not a url", {}, {}, {}, false},
    };
    // An earlier page has read chart 500001 (as the charts lists do): its link opens under
    // its name.
    auto known = std::make_shared<ZVChart>();
    known->setIdentifier(500001);
    known->setName(QStringLiteral("Trackmoor Top 100"));
    // Added before the loop, so the chart's tab has a real name to show from the start instead of
    // the placeholder's "...".
    ZVCache::sharedInstance().addObject(known);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        closeAllTabs();
        // The log and the opened URLs are checked for being empty too, so nothing may be left from
        // the link before.
        capturedLog().clear();
        opened.clear();
        // A link's tab is titled with the name of the object the cache holds, "..." while
        // it holds none. Answers of earlier pages (the cache lives as long as the process)
        // are read in first, so that none renames the object while the link opens.
        ASSERT_TRUE(ZVAccessor::defaultQueue().waitUntilAllOperationsAreFinished(
            std::chrono::seconds(60)));
        QString tab = c.tab;
        // Here "..." in the table means "whatever name the cache holds now". The link's object is
        // looked up the same way the application would, and its present name, which may still be
        // "...", is what the tab must show.
        if (tab == QLatin1String("...")) {
            const ZVObjectPtr held = representedItem(QUrl(c.url));
            ASSERT_TRUE(held);
            tab = held->name();
        }
        ZVScriptCommands::handleURL(c.url);
        // value(0) gives an empty string when there is no tab, which matches the rows whose tab is
        // left empty.
        EXPECT_EQ(browserTabs().value(0), tab);
        EXPECT_EQ(logged(QStringLiteral("shared crate ")), !c.crate.isEmpty());
        if (!c.crate.isEmpty()) {
            EXPECT_TRUE(logged(QStringLiteral("shared crate ") + c.crate));
            // Over (here the sharing client is not set up and says so) before the next.
            ZV_WAIT_UNTIL(!ZVCrateController::sharedInstance().crateImportController()
                          || !ZVCrateController::sharedInstance().crateImportController()->isRunning());
        }
        EXPECT_EQ(searchStarted(), c.search);
        EXPECT_EQ(!opened.isEmpty(), c.handedOn);
    }
    // The placeholder of release 123 is kept in the cache and found again.
    const ZVObjectPtr first
        = representedItem(QUrl(QStringLiteral("x-com-quillfen-zarvel://release/123")));
    // Compares the pointers: the second lookup must return the object made by the first, not
    // another placeholder with the same identifier.
    EXPECT_EQ(first, representedItem(QUrl(QStringLiteral("x-com-quillfen-zarvel://release/123"))));
    EXPECT_EQ(first->name(), QStringLiteral("..."));
    closeAllTabs();
}

TEST_F(MenusTest, ServicesAndCommandsOverDBus)
{
    TestController &app = launch();
    closeAllTabs();
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    // A name for this test alone, so it does not meet a copy of the application that is already
    // running on the same session bus.
    const QString name = QStringLiteral("com.quillfen.zarvel.test.menus");
    zv::SingleInstance instance(bus, name);
    // The test can serve calls only as the owner of the name, so anything but Primary ends it
    // here.
    ASSERT_EQ(instance.start(), zv::SingleInstance::Primary);
    app.serveInstance(instance);

    // Calls a method as another program would and returns gdbus's exit code, which is not zero
    // when the call is answered with an error. The error text is handed out through err, which may
    // be null.
    auto gdbus = [&](const QString &method, const QStringList &arguments, QByteArray *err) {
        QProcess process;
        process.start(QStringLiteral("gdbus"),
                      QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                  QStringLiteral("--dest"), name, QStringLiteral("--object-path"),
                                  zv::SingleInstance::kObjectPath, QStringLiteral("--method"),
                                  zv::SingleInstance::kInterfaceName + QLatin1Char('.') + method}
                          + arguments);
        EXPECT_TRUE(process.waitForStarted()) << "could not start gdbus: "
                                              << process.errorString().toStdString();
        // The call is served by this thread's event loop while gdbus waits.
        EXPECT_TRUE(zv::test::waitUntil([&] { return process.state() == QProcess::NotRunning; }));
        if (err)
            *err = process.readAllStandardError();
        return process.exitCode();
    };
    QByteArray err;
    // An empty text is refused with an error to the caller. The message and the error's name are
    // both checked, as a calling program sees both.
    EXPECT_NE(gdbus(QStringLiteral("ServiceSearch"), {QStringLiteral("")}, &err), 0);
    EXPECT_TRUE(err.contains("Failed to perform search, missing required pasteboard data."))
        << err.constData();
    EXPECT_TRUE(err.contains(zv::SingleInstance::kServiceFailedError.toUtf8()));
    // A single space counts as missing too, so the text is trimmed before it is judged.
    EXPECT_NE(gdbus(QStringLiteral("ServiceOpenURL"), {QStringLiteral(" ")}, &err), 0);
    EXPECT_TRUE(err.contains("Failed to open URL, missing required pasteboard data."));

    // The blanks around the text and the line break at its end are dropped, which shows in the
    // tab's title, "deep house".
    EXPECT_EQ(gdbus(QStringLiteral("ServiceSearch"), {QStringLiteral("  deep house\n")}, &err), 0)
        << err.constData();
    ZV_WAIT_UNTIL(browserTabs().contains(QStringLiteral("deep house")));
    // A crate link imports the crate and goes nowhere else.
    opened.clear();
    EXPECT_EQ(gdbus(QStringLiteral("ServiceOpenURL"),
                    {QStringLiteral("x-com-quillfen-zarvel://crate/shared1")}, &err),
              0);
    ZV_WAIT_UNTIL(logged(QStringLiteral("shared crate shared1")));
    EXPECT_TRUE(opened.isEmpty());

    // gdbus reads the second argument as a list of strings written in its text form, so the
    // command's single argument is "acid techno", with the space inside it.
    EXPECT_EQ(gdbus(QStringLiteral("RunCommand"),
                    {QStringLiteral("search"), QStringLiteral("['acid techno']")}, &err),
              0)
        << err.constData();
    ZV_WAIT_UNTIL(browserTabs().contains(QStringLiteral("acid techno")));
    closeAllTabs();
}

TEST_F(MenusTest, UpdateCheckAgainstTheSampleStoreFeeds)
{
    TestController &app = launch();
    ZVSoftwareUpdater *updater = app.softwareUpdater();
    // Fixed, so the outcomes below depend on the feeds alone and not on the version being built.
    updater->setCurrentVersion(QStringLiteral("1.6.0"));
    // Runs one check and returns its outcome. "asked" tells whether the user started it, which
    // decides if results other than a new version are announced. The alerts are cleared first, so
    // after each call they belong to that check alone.
    auto check = [&](const QString &feed, bool asked) {
        updater->setFeedURL(QUrl(store().baseUrl() + feed));
        std::optional<ZVSoftwareUpdater::Outcome> outcome;
        // Connected before the check starts, so a result that comes at once is not missed. The
        // function writes to a local variable and is therefore disconnected before the lambda
        // returns.
        QMetaObject::Connection done
            = QObject::connect(updater, &ZVSoftwareUpdater::checkFinished,
                               [&](ZVSoftwareUpdater::Outcome o) { outcome = o; });
        alerts.clear();
        updater->checkForUpdates(asked);
        EXPECT_TRUE(zv::test::waitUntil([&] { return outcome.has_value(); }));
        QObject::disconnect(done);
        // Without a result in time this returns Failed, but the EXPECT above has already marked
        // the test as failed, so a timeout cannot pass for an expected failure.
        return outcome.value_or(ZVSoftwareUpdater::Failed);
    };

    // Newer (the beta feed lists 1.7.0): the user may open the download page.
    answer = [](zv::Alert &) { return int(zv::Alert::FirstButton); };
    EXPECT_EQ(check(QStringLiteral("/updates/appcast-beta.xml"), false),
              ZVSoftwareUpdater::UpdateAvailable);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("A new version of Zarvel is available!")});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().path(), QStringLiteral("/download/zarvel-1.7.0.html"));
    QStringList updateRequests;
    for (const zv::test::RecordedRequest &request : store().requests()) {
        // Requests the application makes for its own start are left out, as they may arrive at any
        // point. What remains must be the feed alone: the download page is handed to the desktop,
        // not fetched.
        if (!request.path.startsWith(QLatin1String("/en-US/xml/gui"))
            && !request.path.startsWith(QLatin1String("/catalog/genres")))
            updateRequests.append(request.path);
    }
    EXPECT_EQ(updateRequests, QStringList{QStringLiteral("/updates/appcast-beta.xml")})
        << "only the feed is requested";

    // The same version: said only when asked.
    EXPECT_EQ(check(QStringLiteral("/updates/appcast.xml"), false), ZVSoftwareUpdater::UpToDate);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(check(QStringLiteral("/updates/appcast.xml"), true), ZVSoftwareUpdater::UpToDate);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("You're up to date!")});

    // 503 and a malformed feed: silent at launch, an error when asked.
    zv::test::SampleStoreSwitch unavailable;
    unavailable.path = QStringLiteral("/updates/*");
    unavailable.status = 503;
    ASSERT_TRUE(store().addSwitch(unavailable));
    EXPECT_EQ(check(QStringLiteral("/updates/appcast.xml"), false), ZVSoftwareUpdater::Failed);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(check(QStringLiteral("/updates/appcast.xml"), true), ZVSoftwareUpdater::Failed);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Zarvel could not check for updates.")});
    // Removed before the next switch is added, since both cover the same paths.
    store().clearSwitches();
    zv::test::SampleStoreSwitch malformed;
    malformed.path = QStringLiteral("/updates/*");
    // Cut off in the middle of the link element, so the parser meets the end of the data while
    // three outer elements are still open.
    malformed.body = QByteArrayLiteral("<rss><channel><item><link>");
    ASSERT_TRUE(store().addSwitch(malformed));
    EXPECT_EQ(check(QStringLiteral("/updates/appcast.xml"), true), ZVSoftwareUpdater::Failed);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Could not read the update feed")});
    store().clearSwitches();

    // A version that stands only in the item's title is read there, at launch too; a feed
    // that names none anywhere is said to be unreadable when the user asked.
    const auto serveFeed = [](const QByteArray &items) {
        store().clearSwitches();
        zv::test::SampleStoreSwitch feed;
        feed.path = QStringLiteral("/updates/*");
        feed.body = "<rss version=\"2.0\"><channel>" + items + "</channel></rss>";
        return store().addSwitch(feed);
    };
    // Neither item has a version element. From the titles come 99.0 and 1.5.9; against 1.6.0 only
    // the first is newer, so its page, zarvel-99.html, must be the one opened.
    ASSERT_TRUE(serveFeed(
        "<item><title>Version 99.0</title><link>https://example.org/zarvel-99.html</link></item>"
        "<item><title>Zarvel 1.5.9</title><link>https://example.org/zarvel-1.5.9.html</link>"
        "</item>"));
    opened.clear();
    EXPECT_EQ(check(QStringLiteral("/updates/appcast.xml"), false),
              ZVSoftwareUpdater::UpdateAvailable);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("A new version of Zarvel is available!")});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().path(), QStringLiteral("/zarvel-99.html"));
    ASSERT_TRUE(serveFeed("<item><title>Zarvel news</title>"
                          "<link>https://example.org/news.html</link></item>"));
    // A feed without a version is a failure, not "up to date". It stays quiet at launch and is
    // reported when the user asked, as the two checks show.
    EXPECT_EQ(check(QStringLiteral("/updates/appcast.xml"), false), ZVSoftwareUpdater::Failed);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(check(QStringLiteral("/updates/appcast.xml"), true), ZVSoftwareUpdater::Failed);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Could not read the update feed")});
    store().clearSwitches();

    // A newer version whose download page is a file: link is not offered.
    zv::test::SampleStoreSwitch fileLink;
    fileLink.path = QStringLiteral("/updates/*");
    fileLink.body = QByteArrayLiteral(
        "<rss version=\"2.0\" xmlns:zv=\"https://www.quillfen.com/xmlns/zarvel-update\"><channel>"
        "<item><link>file:///usr/bin/xterm</link><zv:version>9.0</zv:version></item>"
        "<item><link>https://example.org/z.html</link><version>8.0</version></item>"
        "</channel></rss>");
    ASSERT_TRUE(store().addSwitch(fileLink));
    // The page opened for version 99.0 is still in the list and would spoil the check that nothing
    // is opened.
    opened.clear();
    EXPECT_EQ(check(QStringLiteral("/updates/appcast.xml"), true), ZVSoftwareUpdater::Failed)
        << "neither item counts: a file: page, and a version in no namespace";
    EXPECT_TRUE(opened.isEmpty());
    store().clearSwitches();

    // Standard update feeds: the versions in the enclosures' attributes, the short one
    // compared (not the build number), the channel's page for an item without its own; the
    // enclosure's file is never fetched.
    store().reset();
    // Tells the sample store to write its feeds in the other form. The reply is empty if that
    // failed, in which case the checks below would test the usual feeds again.
    ASSERT_FALSE(store()
                     .controlRoute("POST", QStringLiteral("/updates"), {{"form", "enclosure"}})
                     .isEmpty());
    // Emptied for the count below, which expects the one page opened by the beta check.
    opened.clear();
    EXPECT_EQ(check(QStringLiteral("/updates/appcast.xml"), true), ZVSoftwareUpdater::UpToDate);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("You're up to date!")});
    EXPECT_EQ(check(QStringLiteral("/updates/appcast-beta.xml"), false),
              ZVSoftwareUpdater::UpdateAvailable);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("A new version of Zarvel is available!")});
    ASSERT_EQ(opened.size(), 1);
    // The item has no page of its own here, so the address is the channel's.
    EXPECT_EQ(opened.first().path(), QStringLiteral("/download/"));
    for (const zv::test::RecordedRequest &request : store().requests())
        EXPECT_FALSE(request.path.endsWith(QLatin1String(".tar.gz"))) << request.path.toStdString();
    // Puts the store's feeds back into their usual form, as the store is shared with other tests.
    store().reset();
}
