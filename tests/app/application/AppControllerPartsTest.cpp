// The application controller's parts, each on its own against a host of the test's: what they
// do with the host's window, player and actions.
#include "AppControllerHost.h"
#include "AppEntryPoints.h"
#include "AppHotKeys.h"
#include "AppLaunch.h"
#include "AppQuitting.h"
#include "AppServices.h"
#include "AppTray.h"
#include "ZVMainWindow.h"
#include "ZVSoftwareUpdater.h"

#include "AppControllerInterface.h"
#include "ZVStoreStack.h"

#include "ZVPerformer.h"
#include "ZVPlayerNotifications.h"
#include "ZVTrack.h"

#include "desktop/MediaPlayerService.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/Responder.h"

#include "app/shell/ShellTestSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// A host that records what the parts ask of it.
class TestHost : public AppControllerHost
{
public:
    ZVMainWindow *mainWindow() const override { return window; }
    SourceListView *sourceListView() const override { return nullptr; }
    SourceListModel *sourceListModel() const override { return nullptr; }
    SourceItem *selectedSourceListItem() const override { return nullptr; }
    void selectSourceListItem(SourceItem *) override {}
    bool contextIsReady() const override { return true; }
    void whenContextReady(QObject *, std::function<void()> fn) override { fn(); }
    ZVTrackPtr currentTrack() override { return track; }
    bool playerIsPlaying() override { return playing; }
    bool performAction(const QString &action, QObject *) override
    {
        performed.append(action);
        return true;
    }
    bool isApplicationActive() const override { return active; }
    void showMainWindow(QObject *) override { ++windowShown; }
    bool terminate(QObject *) override
    {
        ++terminated;
        return true;
    }
    void saveSourceListSelection() override { ++selectionSaved; }

    ZVMainWindow *window = nullptr;
    ZVTrackPtr track;
    bool playing = false;
    bool active = true;
    QStringList performed;
    int windowShown = 0;
    int terminated = 0;
    int selectionSaved = 0;
};

ZVTrackPtr playingTrack(bool territory)
{
    auto track = std::make_shared<ZVTrack>();
    track->setIdentifier(1000001);
    track->setName(QStringLiteral("Night Drive"));
    track->setIsValidTerritory(territory);
    auto performer = std::make_shared<ZVPerformer>();
    performer->setIdentifier(501);
    performer->setName(QStringLiteral("Mira Vale"));
    performer->setRef(QStringLiteral("Artist"));
    track->setPerformers({performer});
    return track;
}

QAction *itemTitled(QMenu *menu, const QString &title)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

} // namespace

// Every item of the dock menu goes to the host; the crate submenus of an earlier opening go
// with it, so that opening the menu again and again does not pile them up.
TEST(AppTray, TheDockMenuSendsItsItemsToTheHostAndKeepsNoStaleSubmenus)
{
    TestHost host;
    AppTray tray(host);
    tray.build(QIcon());
    QMenu *menu = tray.applicationDockMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().size(), 2) << "without a track: Show and Quit only";

    host.track = playingTrack(true);
    host.playing = true;
    menu = tray.applicationDockMenu();
    QAction *names = AppTray::dockItemWithTag(menu, AppTray::kDockPerformersTag);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->text(), QStringLiteral("  Mira Vale"));
    EXPECT_FALSE(names->isEnabled());
    AppTray::dockItemWithTag(menu, AppTray::kDockTrackTag)->trigger();
    QAction *play = AppTray::dockItemWithTag(menu, AppTray::kDockPlayTag);
    EXPECT_EQ(play->text(), QStringLiteral("Stop"));
    play->trigger();
    itemTitled(menu, QStringLiteral("Show Zarvel"))->trigger();
    itemTitled(menu, QStringLiteral("Quit Zarvel"))->trigger();
    EXPECT_EQ(host.performed, (QStringList{QStringLiteral("showDetailsOfCurrentPlayingTrack:"),
                                           QStringLiteral("play:")}));
    EXPECT_EQ(host.windowShown, 1);
    EXPECT_EQ(host.terminated, 1);

    const auto submenus = [menu] { return menu->findChildren<QMenu *>().size(); };
    const qsizetype once = submenus();
    for (int i = 0; i < 3; ++i)
        tray.applicationDockMenu();
    zv::test::spinEventLoop(std::chrono::milliseconds(10));
    EXPECT_EQ(submenus(), once);

    // A track that cannot be bought here: no crate to choose, and the reason shown.
    host.track = playingTrack(false);
    host.playing = false;
    menu = tray.applicationDockMenu();
    QAction *crate = AppTray::dockItemWithTag(menu, AppTray::kDockAddToCrateTag);
    EXPECT_FALSE(crate->isEnabled());
    EXPECT_FALSE(crate->toolTip().isEmpty());
    EXPECT_EQ(AppTray::dockItemWithTag(menu, AppTray::kDockPlayTag)->text(),
              QStringLiteral("Play"));
}

// The media keys act only when they change what the player does; the state published follows
// the player's notices, a finished sample standing stopped rather than paused.
TEST(AppHotKeys, MediaKeysSendThePlayActionOnlyForAChangeAndTheStateFollowsThePlayer)
{
    TestHost host;
    AppHotKeys hotKeys(host);
    hotKeys.startMediaPlayerService();
    zv::MediaPlayerService *service = hotKeys.mediaPlayerService();
    ASSERT_TRUE(service);
    hotKeys.startMediaPlayerService();
    EXPECT_EQ(hotKeys.mediaPlayerService(), service) << "one service";

    using Service = zv::MediaPlayerService;
    Q_EMIT service->pauseRequested();
    Q_EMIT service->stopRequested();
    Q_EMIT service->playRequested();
    host.playing = true;
    Q_EMIT service->playRequested();
    Q_EMIT service->pauseRequested();
    Q_EMIT service->nextRequested();
    Q_EMIT service->quitRequested();
    EXPECT_EQ(host.performed, (QStringList{QStringLiteral("play:"), QStringLiteral("play:"),
                                           QStringLiteral("next:"),
                                           QStringLiteral("terminate:")}));

    host.track = playingTrack(true);
    zv::NotificationCenter &center = zv::NotificationCenter::defaultCenter();
    center.post(playbackDidStartNotification, nullptr);
    ZV_WAIT_UNTIL(service->status() == Service::Status::Playing);
    host.playing = false;
    center.post(playbackDidStopNotification, nullptr);
    ZV_WAIT_UNTIL(service->status() == Service::Status::Paused);
    center.post(playbackDidFinishNotification, nullptr);
    ZV_WAIT_UNTIL(service->status() == Service::Status::Stopped);
}

// Files of a kind no subsystem opens are skipped, and the window comes forward once for all
// of them; a notice without a type is not one of the application's.
TEST(AppEntryPoints, UnknownFilesAreSkippedAndOnlyTheApplicationsNoticesBringTheWindow)
{
    TestHost host;
    AppEntryPoints entryPoints(host);
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a document");
    file.close();
    entryPoints.openFiles({text, folder.filePath(QStringLiteral("missing.bin"))});
    EXPECT_EQ(host.windowShown, 1);

    host.active = false;
    entryPoints.notificationClicked({{QStringLiteral("Identifier"), 4}});
    EXPECT_EQ(host.windowShown, 1);
    entryPoints.notificationClicked({{QStringLiteral("Type"), QStringLiteral("Other")}});
    EXPECT_EQ(host.windowShown, 2);
    host.active = true;
    entryPoints.notificationClicked({{QStringLiteral("Type"), QStringLiteral("Other")}});
    EXPECT_EQ(host.windowShown, 2);
}

// The services register the application while they stand, and take away only what is still
// theirs: an application registered after them keeps its place when they go.
TEST(AppServices, TheyRegisterTheApplicationAndRemoveOnlyWhatIsStillTheirs)
{
    QObject owner;
    {
        TestAppController first;
        AppServices services(first, first, owner, nullptr);
        services.installServices();
        EXPECT_EQ(AppControllerInterface::shared(), &first);
        EXPECT_EQ(zv::ResponderChain::applicationDelegate(), &first);
    }
    EXPECT_EQ(AppControllerInterface::shared(), nullptr);
    EXPECT_EQ(zv::ResponderChain::applicationDelegate(), nullptr);

    TestAppController first;
    auto services = std::make_unique<AppServices>(first, first, owner, nullptr);
    services->installServices();
    TestAppController second;
    zv::ResponderChain::setApplicationDelegate(&second);
    ASSERT_EQ(AppControllerInterface::shared(), &second);
    services.reset();
    EXPECT_EQ(AppControllerInterface::shared(), &second);
    EXPECT_EQ(zv::ResponderChain::applicationDelegate(), &second);
    zv::ResponderChain::setApplicationDelegate(nullptr);
}

// Quitting before anything opened the store asks nothing; the saves run once however many
// quit paths reach them, and a second quit does not ask again.
TEST(AppQuitting, QuittingSavesOnceAndAsksNothingOfAStoreNeverOpened)
{
    TestHost host;
    ZVStoreStack store;
    int asked = 0;
    zv::AlertPresenter presenter([&asked](zv::Alert &, QWidget *) {
        ++asked;
        return int(zv::Alert::FirstButton);
    });
    AppQuitting quitting(host, store);
    EXPECT_EQ(quitting.applicationShouldTerminate(), AppQuitting::TerminateNow);
    EXPECT_FALSE(store.hasManagedObjectContext());
    EXPECT_FALSE(quitting.isTerminating());
    EXPECT_TRUE(quitting.terminate());
    EXPECT_TRUE(quitting.isTerminating());
    EXPECT_TRUE(quitting.terminate());
    EXPECT_TRUE(quitting.applicationWillTerminate().isEmpty());
    EXPECT_EQ(host.selectionSaved, 1);
    EXPECT_EQ(asked, 0);
}

// The licence comes first: declined, the launch stops before the update feed is chosen;
// agreed, once for good, and the feed follows the beta setting.
TEST(AppLaunch, TheLicenceComesBeforeTheFeedWhichFollowsTheBetaSetting)
{
    const QStringList keys{QStringLiteral("userHasAgreedLicense"),
                           QStringLiteral("showBetaUpdates"), QStringLiteral("updateFeedURL"),
                           QStringLiteral("betaUpdateFeedURL"),
                           ZVSoftwareUpdater::kCheckAtLaunchKey};
    for (const QString &key : keys)
        defaults().removeObjectForKey(key);
    defaults().setBool(false, ZVSoftwareUpdater::kCheckAtLaunchKey);
    defaults().setString(QStringLiteral("http://127.0.0.1:9/feed.xml"),
                         QStringLiteral("updateFeedURL"));
    defaults().setString(QStringLiteral("http://127.0.0.1:9/beta.xml"),
                         QStringLiteral("betaUpdateFeedURL"));

    TestHost host;
    ZVSoftwareUpdater updater;
    AppLaunch launch(host, updater);
    int shown = 0;
    launch.setLicensePresenter([&shown](const QString &) { return ++shown > 1; });
    EXPECT_FALSE(launch.applicationWillFinishLaunching());
    EXPECT_FALSE(AppLaunch::hasAgreedLicense());
    EXPECT_TRUE(updater.feedURL().isEmpty());

    EXPECT_TRUE(launch.applicationWillFinishLaunching());
    EXPECT_TRUE(AppLaunch::hasAgreedLicense());
    EXPECT_EQ(updater.feedURL(), QUrl(QStringLiteral("http://127.0.0.1:9/feed.xml")));
    defaults().setBool(true, QStringLiteral("showBetaUpdates"));
    EXPECT_TRUE(launch.applicationWillFinishLaunching());
    EXPECT_EQ(shown, 2) << "asked until agreed, then never again";
    EXPECT_EQ(updater.feedURL(), QUrl(QStringLiteral("http://127.0.0.1:9/beta.xml")));

    // Without a window nothing comes forward; a minimised one is restored.
    QSignalSpy forward(&launch, &AppLaunch::mainWindowBroughtForward);
    launch.showMainWindow();
    EXPECT_EQ(forward.count(), 0);
    ZVMainWindow window;
    host.window = &window;
    window.showMinimized();
    launch.showMainWindow();
    EXPECT_EQ(forward.count(), 1);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    for (const QString &key : keys)
        defaults().removeObjectForKey(key);
}
