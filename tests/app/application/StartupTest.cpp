// Start-up and quitting of the application controller, against the sample store.
#include "AppController.h"
#include "ZVMainWindow.h"

#include "OfInterestChartSourceItem.h"
#include "OfInterestReleaseSourceItem.h"
#include "OfInterestSourceGroupItem.h"
#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVArtworkTaggerController.h"
#include "ZVBrowserController.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVDownload.h"
#include "ZVDownloadController.h"
#include "ZVDownloadListScreen.h"
#include "ZVExtensions.h"
#include "ZVDownloader.h"
#include "ZVStoreModel.h"
#include "ZVStoreStack.h"
#include "ZVView.h"

#include "ZVGenre.h"
#include "ZVRelease.h"

#include "foundation/BundleInfo.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "objectstore/EntityDescription.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/Alert.h"

#include "support/SampleStore.h"
#include "support/TestSupport.h"
#include "support/WebEngineSanitizerOptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The two requests of the bootstrap, as the sample store records them. The tests filter the
// recorded requests by these paths and name them in the switches that make an answer fail or
// arrive slowly.
const QString kConfigurationPath
    = QStringLiteral("/en-US/xml/gui/swf/configuration/7/tm4SwfConfigNoCache");
const QString kGenresPath = QStringLiteral("/catalog/genres");

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// An alert the controller showed, and what the test answered.
struct ShownAlert
{
    QString message;
    QString informative;
    // In the order of the alert, so FirstButton stands for the first title here and SecondButton
    // for the next. What an answer means therefore depends on the alert: the first is "Retry" for
    // a failed configuration but "Cancel" for running downloads.
    QStringList buttons;
};

// Each test starts from a fresh user-defaults database pointed at the sample store, with the
// licence already agreed and alerts answered by the test.
class StartupTest : public ::testing::Test
{
protected:
    // Runs once for the suite, ahead of the first controller, and is not repeated between tests.
    static void SetUpTestSuite() { AppController::initialize(); }

    void SetUp() override
    {
        ASSERT_TRUE(store().isRunning());
        // The sample store is shared by the whole process. Requests recorded for an earlier test
        // would spoil the exact counts below, such as the two requests expected of a plain
        // bootstrap.
        store().reset();
        // Each test starts without a store file (a downloads row shown at start records
        // the purchases it reads).
        {
            // Used for its path alone and gone at the end of the block, before a controller opens
            // the store. The suffixes are those of the files SQLite keeps beside a database; one
            // left over would not belong to the database made next.
            ZVStoreStack paths;
            const QString store = paths.storePath();
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(store + QLatin1String(suffix));
        }
        // A downloads row shown at start reads its list: no log-in prompt for it here.
        store().controlRoute("POST", QStringLiteral("/account"),
                             {{QStringLiteral("requireSession"), false}});
        // The loop walks a copy of the settings, so removing keys from the defaults does not
        // disturb the iteration. Keys without a user value are passed over.
        const QVariantMap all = defaults().dictionaryRepresentation();
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (defaults().hasUserValueForKey(it.key()))
                defaults().removeObjectForKey(it.key());
        }
        defaults().setString(store().baseUrl(), QStringLiteral("defaultUrl"));
        defaults().setString(store().baseUrl(), QStringLiteral("apiUrl"));
        defaults().setBool(true, QStringLiteral("userHasAgreedLicense"));
        // The downloader belongs to a controller that outlives each test. A download left in its
        // queue, as QuittingAsksAboutRunningDownloads leaves one, would make a later test's quit
        // ask about it.
        ZVDownloadController::sharedInstance().availableDownloader()->clearPending();
        // The presenter looks `answer` up at each alert, so a test can replace it at any time,
        // even after the launch. Until then the first button is pressed.
        answer = [](const ShownAlert &) { return int(zv::Alert::FirstButton); };
        alertPresenter.emplace([this](zv::Alert &alert, QWidget *) {
            const ShownAlert shown{alert.messageText(), alert.informativeText(),
                                   alert.buttonTitles()};
            // Recorded before it is answered, so `alerts` keeps the order in which the alerts came
            // up, and a test can count them whatever the answers were.
            alerts.append(shown);
            return answer(shown);
        });
    }

    void TearDown() override
    {
        // The controller goes while the presenter is still in place, so an alert raised during its
        // destruction would still be answered by the test.
        controller.reset();
        alertPresenter.reset();
    }

    static zv::test::SampleStore &store() { return zv::test::SampleStore::shared(); }

    // Takes over the stack, if one is given. A new controller is made before the assignment
    // destroys the old one, so a test that launches twice resets `controller` first; otherwise two
    // would exist for a moment. The result is checked with EXPECT because a gtest ASSERT cannot
    // leave a function that returns a value.
    AppController &launch(std::unique_ptr<ZVStoreStack> stack = nullptr)
    {
        controller = std::make_unique<AppController>(std::move(stack));
        EXPECT_TRUE(controller->launch());
        return *controller;
    }

    // Runs the store bootstrap that the first activation of the main window starts.
    bool bootstrap()
    {
        // Cleared at each call, since the flag belongs to the fixture and an earlier notification
        // would end the wait at once.
        loadedPosted = false;
        const zv::ObserverToken token = zv::NotificationCenter::defaultCenter().addObserver(
            ZVConfigurationLoadedNotification, controller.get(), [this](const zv::Notification &) {
                loadedPosted = true;
                // Read inside the observer, at the moment of the notification. Looking after the
                // wait could not tell whether the genres were stored before it was posted or just
                // after.
                genresStoredWhenPosted
                    = !defaults().objectForKey(QStringLiteral("genres")).toByteArray().isEmpty();
            });
        // Called directly in place of the platform's activation, and after the observer is in
        // place so that no notification can be missed. An alert that comes up meanwhile is
        // answered by `answer`.
        controller->mainWindowDidBecomeKey();
        const bool posted = zv::test::waitUntil([this] { return loadedPosted; });
        // The observer refers to this fixture, so it is removed on both outcomes. A wait that runs
        // out returns false.
        zv::NotificationCenter::defaultCenter().removeObserver(token);
        return posted;
    }

    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const zv::test::RecordedRequest &request : store().requests())
            paths.append(request.path);
        return paths;
    }

    // The configuration and genre requests among them, in their order.
    QStringList bootstrapPaths() const
    {
        QStringList paths = requestedPaths();
        // Screens shown at the start may ask for lists of their own at any moment between the two.
        // Dropping those keeps the relative order of the rest, so a test can compare the whole
        // list.
        paths.removeIf([](const QString &path) {
            return path != kConfigurationPath && path != kGenresPath;
        });
        return paths;
    }

    // Answers the alerts in place of a person.
    std::optional<zv::AlertPresenter> alertPresenter;
    std::unique_ptr<AppController> controller;
    QList<ShownAlert> alerts;
    std::function<int(const ShownAlert &)> answer;
    bool loadedPosted = false;
    // Stays false until a bootstrap's observer has run; each notification sets it anew.
    bool genresStoredWhenPosted = false;
};

QStringList topLevelNames(const AppController &controller)
{
    QStringList names;
    for (const SourceItemPtr &item : controller.sourceListItems())
        names.append(item->name());
    return names;
}

// Nothing stored and an empty stored list both come back empty, so isEmpty() in the tests covers
// the two alike.
QList<ZVGenrePtr> storedGenres()
{
    return ZVCatalogueSourceItem::storedGenres().value_or(QList<ZVGenrePtr>());
}

ZVGenrePtr genre(qint64 identifier, const QString &name, bool hidden = false)
{
    auto made = std::make_shared<ZVGenre>();
    made->setIdentifier(identifier);
    made->setName(name);
    made->setIsHidden(hidden);
    return made;
}

} // namespace

// First in the file: the browser, the downloads and the tagger live for the whole process, so
// this is the launch that meets their screens not yet built (run alone or after other tests,
// it checks only what does not depend on that).
TEST_F(StartupTest, ScreensNotShownAtStartAreBuiltWhenFirstShown)
{
    using List = ZVDownloadController::List;
    ZVBrowserController &browser = ZVBrowserController::sharedInstance();
    ZVDownloadController &downloads = ZVDownloadController::sharedInstance();
    ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
    const bool fresh
        = !browser.hasView() && !tagger.hasView() && !downloads.hasScreen(List::Available)
          && !downloads.hasScreen(List::ReDownload) && !downloads.hasScreen(List::Downloaded);
    // A start after the first: the welcome page seen, one browser tab saved at the last quit.
    defaults().setBool(true, QStringLiteral("hasSeenWelcome"));
    defaults().setBool(true, QStringLiteral("hasRunBefore"));
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(300001);
    release->setName(QStringLiteral("A Saved Release"));
    // The saved session is an archived list of releases, one for each tab; this one therefore
    // brings back a single tab.
    defaults().setObject(zv::KeyedArchiver::archivedDataWithRootObject(
                             QVariant(QVariantList{zvObjectVariant(release)})),
                         QStringLiteral("savedBrowserSession"));

    AppController &app = launch();
    ASSERT_NE(app.selectedSourceListItem(), nullptr);
    // SetUp() cleared the saved selection, so the start falls back on the store group's second
    // row. Its screen is none of those watched here.
    EXPECT_EQ(app.selectedSourceListItem()->name(), QStringLiteral("Top Downloads"));
    if (fresh) {
        EXPECT_FALSE(browser.hasView());
        EXPECT_FALSE(tagger.hasView());
        for (List list : {List::Available, List::ReDownload, List::Downloaded})
            EXPECT_FALSE(downloads.hasScreen(list));
    }
    // The kit reaches the browser from the start.
    EXPECT_EQ(ZVServices::browser(), static_cast<ZVBrowserService *>(&browser));

    // The saved tab comes back once the configuration has loaded, in a strip built for it.
    ASSERT_TRUE(bootstrap());
    EXPECT_TRUE(browser.hasView());
    QStringList titles;
    for (const zv::TabBarCell *cell : browser.tabControl()->cells())
        titles.append(cell->title);
    // One tab: titled as saved, or already with the store's name for that release once its page
    // has loaded it (which may come first).
    ASSERT_EQ(titles.size(), 1);
    EXPECT_FALSE(titles.first().isEmpty());
    // Restoring the tab needs the browser's view alone; the tagger and the downloads screen must
    // still be waiting for their rows.
    if (fresh) {
        EXPECT_FALSE(tagger.hasView());
        EXPECT_FALSE(downloads.hasScreen(List::Available));
    }

    // Each of the others is built when its row is first selected, and shown.
    SourceListModel *model = app.sourceListController();
    // An index path names the group and then the row: {0, 0} is "Browser", {2, 0} is "Available"
    // under DOWNLOADS and {4, 0} is "Artwork Tagging" under UTILITIES. Selecting through the view
    // takes the same way as a click on the row would.
    app.sourceListView()->setCurrentIndex(model->indexForIndexPath({0, 0}));
    EXPECT_EQ(app.currentView(), static_cast<QWidget *>(browser.view()));
    app.sourceListView()->setCurrentIndex(model->indexForIndexPath({2, 0}));
    EXPECT_TRUE(downloads.hasScreen(List::Available));
    EXPECT_EQ(app.currentView(), static_cast<QWidget *>(downloads.availableScreen()->view()));
    if (fresh) {
        // One downloads controller holds three screens, and showing one of them must not build the
        // other two.
        EXPECT_FALSE(downloads.hasScreen(List::ReDownload));
        EXPECT_FALSE(downloads.hasScreen(List::Downloaded));
        EXPECT_FALSE(tagger.hasView());
    }
    app.sourceListView()->setCurrentIndex(model->indexForIndexPath({4, 0}));
    EXPECT_TRUE(tagger.hasView());
    EXPECT_EQ(app.currentView(), static_cast<QWidget *>(tagger.view()));

    // A saved selection naming the tagger's row shows its screen at the next start.
    app.applicationWillTerminate();
    // The browser outlives the controller, so its open tab has to be closed by hand, and the saved
    // session is removed below. The next launch then has nothing to restore but the selection that
    // quitting stored.
    browser.closeAllTabs(nullptr);
    controller.reset();
    defaults().removeObjectForKey(QStringLiteral("savedBrowserSession"));
    AppController &again = launch();
    ASSERT_NE(again.selectedSourceListItem(), nullptr);
    EXPECT_EQ(again.selectedSourceListItem()->name(), QStringLiteral("Artwork Tagging"));
    EXPECT_EQ(again.currentView(), static_cast<QWidget *>(tagger.view()));
}

TEST_F(StartupTest, SourceListIsBuiltInItsFixedOrderWithHeadersThatCannotBeSelected)
{
    AppController &app = launch();
    // The shared instance is the controller just launched, though the tests make many of them in
    // one process.
    EXPECT_EQ(AppController::sharedInstance(), &app);
    EXPECT_EQ(topLevelNames(app),
              (QStringList{"TRACKMOOR", "OF INTEREST", "DOWNLOADS", "CRATES", "UTILITIES"}));
    const SourceItemPtr store = app.sourceListItems().first();
    ASSERT_GE(store->children().size(), 5);
    EXPECT_EQ(store->children().at(0)->name(), QStringLiteral("Browser"));
    EXPECT_EQ(store->children().at(1)->name(), QStringLiteral("Top Downloads"));
    EXPECT_EQ(app.sourceListItems().last()->children().value(0)->name(),
              QStringLiteral("Artwork Tagging"));
    // The two rows under OF INTEREST are its Releases and Charts items, as the group gives them.
    const auto ofInterest
        = std::dynamic_pointer_cast<OfInterestSourceGroupItem>(app.sourceListItems().at(1));
    ASSERT_TRUE(ofInterest);
    ASSERT_EQ(ofInterest->children().size(), 2);
    // Compares the pointers, so the rows have to be the group's own items and not others with the
    // same names.
    EXPECT_EQ(ofInterest->children().at(0), SourceItemPtr(ofInterest->releaseSourceItem()));
    EXPECT_EQ(ofInterest->children().at(1), SourceItemPtr(ofInterest->chartSourceItem()));
    EXPECT_TRUE(std::dynamic_pointer_cast<OfInterestReleaseSourceItem>(ofInterest->children().at(0)));
    EXPECT_TRUE(std::dynamic_pointer_cast<OfInterestChartSourceItem>(ofInterest->children().at(1)));
    EXPECT_EQ(ofInterest->releaseSourceItem()->name(), QStringLiteral("Releases"));
    EXPECT_EQ(ofInterest->chartSourceItem()->name(), QStringLiteral("Charts"));

    SourceListModel *model = app.sourceListController();
    SourceListView *view = app.sourceListView();
    const QModelIndex header = model->index(0, 0);
    // Headers without a disclosure triangle are always open.
    for (const SourceItemPtr &group : app.sourceListItems()) {
        // A group that can be expanded may rightly be closed, so it is left out of the check.
        if (!group->isExpandable()) {
            EXPECT_TRUE(view->isExpanded(model->indexForItem(group.get())))
                << group->name().toStdString();
        }
    }

    // Selecting a header changes nothing; selecting a row shows its screen.
    const QModelIndex topDownloads = model->indexForIndexPath({0, 1});
    view->setCurrentIndex(topDownloads);
    ASSERT_EQ(app.selectedSourceListItem(), model->itemForIndex(topDownloads));
    QWidget *shown = app.currentView();
    ASSERT_NE(shown, nullptr);
    // A widget does not count as visible while its window is hidden, so visibility is asked for
    // only when the main window is shown.
    EXPECT_TRUE(shown->isVisible() || !app.mainWindow()->isVisible());
    // The view accepts the header as its current index, but the controller must keep both the
    // selected item and the screen from before.
    view->setCurrentIndex(header);
    EXPECT_EQ(app.selectedSourceListItem(), model->itemForIndex(topDownloads));
    EXPECT_EQ(app.currentView(), shown);
    // Two flat listings of the same tree, one from the controller and one from the model. Unequal
    // sizes would mean a row that one of them lacks.
    EXPECT_EQ(app.allSourceListItems().size(), model->allIndexes().size());
}

TEST_F(StartupTest, TheStoreOpensOffTheMainThreadAndTheCratesComeWhenItIsOpen)
{
    struct Case
    {
        const char *name;
        bool storeHoldsALockedCrate; // left locked by an upload that never ended
        QString crateShown;
        // The number shown on the crate's row: 2.0 for the two tracks put into the locked crate
        // below, 0.0 for the empty crate made when there is none.
        double badge;
    };
    const Case cases[] = {
        {"no store file yet", false, QStringLiteral("My Crate 1"), 0.0},
        {"a crate left locked", true, QStringLiteral("Set"), 2.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Repeated for each case, as the first one leaves a store file with "My Crate 1" in it
            // and would give the second a crate too many.
            ZVStoreStack paths;
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(paths.storePath() + QLatin1String(suffix));
        }
        if (c.storeHoldsALockedCrate) {
            // Plays the earlier run: it writes the crate to the file and is destroyed at the end
            // of the block, before the launch opens the same file.
            ZVStoreStack before;
            zv::ManagedObjectContext *context = before.managedObjectContext();
            ASSERT_TRUE(context);
            const zv::ManagedObjectPtr crate
                = context->insertNewObjectForEntity(QStringLiteral("VirtualCrate"));
            crate->setValue(c.crateShown, QStringLiteral("name"));
            crate->setValue(true, QStringLiteral("locked"));
            crate->setValue(QDateTime::currentDateTimeUtc(), QStringLiteral("dateCreated"));
            for (qint64 identifier : {11, 12}) {
                const zv::ManagedObjectPtr entry
                    = context->insertNewObjectForEntity(QStringLiteral("TrackInCrate"));
                entry->setValue(identifier, QStringLiteral("identifier"));
                // Ties the track to the crate. Two such entries, 11 and 12, give the badge of 2.0.
                entry->setObject(crate, QStringLiteral("virtualCrate"));
            }
            ASSERT_TRUE(context->save());
        }

        // Every save at opening, and whether it ran on the main thread.
        QList<bool> savesOnTheMainThread;
        // Registered after the save above, so that one is not counted. A null object takes the
        // saves of whichever context posts them. The handler runs on the thread that posts, which
        // is how isMainThread() can tell where the save took place.
        const zv::ObserverToken saves = zv::NotificationCenter::defaultCenter().addObserver(
            zv::kManagedObjectContextDidSaveNotification, nullptr,
            [&](const zv::Notification &) { savesOnTheMainThread.append(zv::isMainThread()); });
        auto stack = std::make_unique<ZVStoreStack>();
        // The controller takes the stack over, so this pointer is good until `controller` is reset
        // at the end of the pass.
        ZVStoreStack *raw = stack.get();
        AppController &app = launch(std::move(stack));
        EXPECT_FALSE(raw->hasManagedObjectContext()) << "the launch does not wait on the disk";

        SourceListModel *model = app.sourceListController();
        const SourceItemPtr crates = app.sourceListItems().value(3);
        ASSERT_EQ(crates->name(), QStringLiteral("CRATES"));
        const QModelIndex group = model->indexForItem(crates.get());
        // The launch returns before the store is open, so the crates' group may still be empty;
        // its row appears once the opening has ended.
        ZV_WAIT_UNTIL(model->rowCount(group) == 1);
        const SourceItem *row = model->itemForIndex(model->index(0, 0, group));
        EXPECT_EQ(row->name(), c.crateShown);
        EXPECT_EQ(row->statusValue(), c.badge);
        zv::ManagedObjectContext *main = raw->managedObjectContext();
        // Reading the crates into the list must leave nothing unsaved in the main context, or
        // quitting would have something to write.
        EXPECT_FALSE(main->hasChanges());
        // Lets a save still queued on the main thread happen while the observer can see it.
        QCoreApplication::processEvents();
        zv::NotificationCenter::defaultCenter().removeObserver(saves);
        // The list must hold exactly one false. A save on the main thread would put true in it,
        // and a second save on the opening thread would make it {false, false}; both fail.
        EXPECT_EQ(savesOnTheMainThread, QList<bool>{false})
            << "one save at opening, on the opening thread";

        // What the opening wrote is in the file, as the main context reads it.
        const QList<zv::ManagedObjectPtr> stored = ZVExtensions::fetchAllForEntity(
            *main, QStringLiteral("VirtualCrate"));
        ASSERT_EQ(stored.size(), 1);
        // The opening has to release the lock left by the upload, and the file must hold the
        // released state.
        EXPECT_FALSE(stored.first()->valueForKey(QStringLiteral("locked")).toBool());
        // "default" marks the crate made because the store held none. In the first case it is
        // therefore true; the crate named "Set" existed already and stays unmarked.
        EXPECT_EQ(stored.first()->valueForKey(QStringLiteral("default")).toBool(),
                  !c.storeHoldsALockedCrate);
        // Closes the store before the next pass removes its files.
        controller.reset();
    }
}

TEST_F(StartupTest, FirstRunOpensTheWelcomeTabAndLaterRunsRestoreTheSelection)
{
    {
        // SetUp() removed the settings of earlier tests, so this launch is a first run and has to
        // set both flags itself.
        AppController &app = launch();
        EXPECT_TRUE(defaults().boolForKey(QStringLiteral("hasSeenWelcome")));
        EXPECT_TRUE(defaults().boolForKey(QStringLiteral("hasRunBefore")));
        // The welcome page is a browser tab, and the browser's row is selected.
        ASSERT_NE(app.selectedSourceListItem(), nullptr);
        EXPECT_EQ(app.selectedSourceListItem()->name(), QStringLiteral("Browser"));
        // Quitting stores the selected row, which the later launches restore.
        app.applicationWillTerminate();
    }
    controller.reset();
    {
        // Nothing saved under "sourceListLastSelection": the store group's second row.
        defaults().removeObjectForKey(QStringLiteral("sourceListLastSelection"));
        AppController &app = launch();
        ASSERT_NE(app.selectedSourceListItem(), nullptr);
        EXPECT_EQ(app.selectedSourceListItem()->name(), QStringLiteral("Top Downloads"));
        // Select "Available" and quit: the next launch comes back to it.
        const QModelIndex available = app.sourceListController()->indexForIndexPath({2, 0});
        // {2, 0} is the first row under DOWNLOADS.
        app.sourceListView()->setCurrentIndex(available);
        app.applicationWillTerminate();
    }
    controller.reset();
    {
        AppController &app = launch();
        ASSERT_NE(app.selectedSourceListItem(), nullptr);
        EXPECT_EQ(app.selectedSourceListItem()->name(), QStringLiteral("Available"));
        // Its screen, built for it, is on show.
        EXPECT_EQ(app.currentView(),
                  static_cast<QWidget *>(
                      ZVDownloadController::sharedInstance().availableScreen()->view()));
        // A crate's row comes back too, though the crates come after the launch.
        const QModelIndex crates = app.sourceListController()->indexForIndexPath({3});
        ZV_WAIT_UNTIL(app.sourceListController()->rowCount(crates) == 1);
        const QModelIndex crate = app.sourceListController()->indexForIndexPath({3, 0});
        app.sourceListView()->setCurrentIndex(crate);
        app.applicationWillTerminate();
    }
    controller.reset();
    AppController &app = launch();
    // The crate's row does not exist yet when launch() returns, so no row is selected until the
    // crates arrive. The earlier launches could check the selection at once because their rows are
    // there from the start.
    ZV_WAIT_UNTIL(app.selectedSourceListItem());
    EXPECT_EQ(app.selectedSourceListItem()->name(), QStringLiteral("My Crate 1"));
}

TEST_F(StartupTest, ExpandedRowsAreSavedAndRestored)
{
    {
        AppController &app = launch();
        // {0, 4} is the fifth row of the store group. Its neighbour {0, 3} is left closed and
        // serves as the counter-check after the second launch.
        const QModelIndex charts = app.sourceListController()->indexForIndexPath({0, 4});
        ASSERT_TRUE(charts.isValid());
        app.sourceListView()->expand(charts);
        // The crates' group, whose rows come once the store is open.
        const QModelIndex crates = app.sourceListController()->indexForIndexPath({3});
        ZV_WAIT_UNTIL(app.sourceListController()->rowCount(crates) == 1);
        app.sourceListView()->expand(crates);
        // This test does not call applicationWillTerminate(), so the open rows have to be stored
        // without it; the short spin lets queued work run before the controller goes.
        zv::test::spinEventLoop(std::chrono::milliseconds(10));
    }
    controller.reset();
    AppController &app = launch();
    EXPECT_TRUE(
        app.sourceListView()->isExpanded(app.sourceListController()->indexForIndexPath({0, 4})));
    // A start that simply opened each row would pass the check above; this one shows that just the
    // saved rows are opened.
    EXPECT_FALSE(
        app.sourceListView()->isExpanded(app.sourceListController()->indexForIndexPath({0, 3})));
    const QModelIndex crates = app.sourceListController()->indexForIndexPath({3});
    // The group can be reopened only when it has rows, so the check waits for the crate to arrive.
    ZV_WAIT_UNTIL(app.sourceListController()->rowCount(crates) == 1);
    EXPECT_TRUE(app.sourceListView()->isExpanded(crates));
}

TEST_F(StartupTest, LicenceMustBeAgreedBeforeLaunchCompletes)
{
    defaults().removeObjectForKey(QStringLiteral("userHasAgreedLicense"));
    QString shownText;
    // The steps of a launch are taken one by one here, because the presenter has to be set before
    // the licence is asked about and launch() in the fixture expects success.
    controller = std::make_unique<AppController>();
    controller->setLicensePresenter([&](const QString &text) {
        shownText = text;
        return false;
    });
    controller->awakeFromNib();
    // A refusal stops the launch and leaves the setting false, so the question comes again at the
    // next try.
    EXPECT_FALSE(controller->applicationWillFinishLaunching());
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("userHasAgreedLicense")));
    EXPECT_TRUE(shownText.contains(QStringLiteral("Agree")));

    controller->setLicensePresenter([](const QString &) { return true; });
    // The same controller is asked again, now with a presenter that agrees; the answer must be
    // stored, since the third call relies on it.
    EXPECT_TRUE(controller->applicationWillFinishLaunching());
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("userHasAgreedLicense")));
    // Once agreed, it is not asked again.
    controller->setLicensePresenter([](const QString &) {
        ADD_FAILURE() << "asked again";
        return false;
    });
    EXPECT_TRUE(controller->applicationWillFinishLaunching());
}

TEST_F(StartupTest, StartupCountersAndTheMailingListPrompt)
{
    // The prompt depends on the count stored before this launch adds its own: with 3 stored the
    // fourth launch prompts and leaves 4. With 2 stored it does not, and with 7 stored the seen
    // flag is set already.
    const struct
    {
        const char *name;
        int storedCount;
        bool seen;
        bool expectPrompt;
    } cases[] = {
        {"first launch", 0, false, false},
        {"third launch reads 2", 2, false, false},
        {"fourth launch reads 3", 3, false, true},
        {"later launch, already seen", 7, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the first-run welcome tab out of each case.
        defaults().setBool(true, QStringLiteral("hasSeenWelcome"));
        defaults().setInteger(c.storedCount, QStringLiteral("startupCount"));
        defaults().setBool(c.seen, QStringLiteral("hasSeenMailingList"));
        // Stands for the version of an earlier run; the launch must replace it with the bundle's
        // own version string.
        defaults().setInteger(159, QStringLiteral("lastRunVersion"));
        controller = std::make_unique<AppController>();
        bool prompted = false;
        // Connected before launch() because the signal is sent during it. The fixture's own
        // launch() makes the controller and starts it in one call, which would leave no moment to
        // connect.
        QObject::connect(controller.get(), &AppController::listSubscribeDialogShown,
                         [&] { prompted = true; });
        ASSERT_TRUE(controller->launch());
        EXPECT_EQ(prompted, c.expectPrompt);
        EXPECT_EQ(defaults().integerForKey(QStringLiteral("startupCount")), c.storedCount + 1);
        // Showing the prompt counts as having seen it. The flag is therefore true after the fourth
        // launch, stays true where it was, and stays false for the two cases without a prompt.
        EXPECT_EQ(defaults().boolForKey(QStringLiteral("hasSeenMailingList")),
                  c.seen || c.expectPrompt);
        EXPECT_EQ(defaults().stringForKey(QStringLiteral("lastRunVersion")),
                  zv::BundleInfo::shortVersionString());
        // The prompt is a window of its own, so it is closed by hand before the next case.
        // topLevelWidgets() returns a list by value, and closing a window does not upset the loop.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("mailingListWindow"))
                window->close();
        }
        controller.reset();
    }
}

TEST_F(StartupTest, ConfigurationThenGenresThenTheNotification)
{
    launch();
    ASSERT_TRUE(bootstrap());
    EXPECT_TRUE(genresStoredWhenPosted);
    EXPECT_TRUE(alerts.isEmpty());

    const QStringList paths = requestedPaths();
    // These are all the requests, not just the bootstrap's two: nothing else may be asked for on
    // this start. The count is asserted because the next lines index into the list.
    ASSERT_EQ(paths.size(), 2) << paths.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(paths.at(0), kConfigurationPath);
    EXPECT_EQ(paths.at(1), kGenresPath);
    EXPECT_TRUE(controller->hasCachedConfiguration());

    // The genres are stored sorted by name, and each catalogue row lists them.
    const QList<ZVGenrePtr> genres = storedGenres();
    ASSERT_FALSE(genres.isEmpty());
    // Compares each genre with the one before it, hence the start at 1.
    for (qsizetype i = 1; i < genres.size(); ++i)
        EXPECT_LE(genres.at(i - 1)->name(), genres.at(i)->name());
    const SourceItemPtr topDownloads = controller->sourceListItems().first()->children().at(1);
    // None of these genres is hidden, so the row has as many children as there are stored genres;
    // a hidden one would be left out of the row.
    EXPECT_EQ(topDownloads->countOfChildren(), genres.size());
    // The store's row shows a count again and no longer the busy state of the bootstrap.
    EXPECT_EQ(controller->trackmoorSourceItem()->statusType(), SourceItem::kStatusCount);

    // Only the first activation of the window fetches.
    controller->mainWindowDidBecomeKey();
    QCoreApplication::processEvents();
    EXPECT_EQ(store().requests().size(), 2);
}

// As main() starts it: asked for before the window is built, taken at its first activation.
TEST_F(StartupTest, TheBootstrapAskedForAheadIsHandedOverAtTheFirstActivation)
{
    struct Case
    {
        const char *name;
        bool slowConfiguration; // the answer still on its way at the activation
    };
    for (const Case &c : {Case{"answers in hand", false}, Case{"answers on their way", true}}) {
        SCOPED_TRACE(c.name);
        store().reset();
        // Genres stored by the first case would satisfy the second one's closing check even if its
        // own bootstrap stored none.
        defaults().removeObjectForKey(QStringLiteral("genres"));
        if (c.slowConfiguration) {
            zv::test::SampleStoreSwitch slow;
            slow.path = kConfigurationPath;
            // Applies to one answer, which is sent in small pieces with a pause between them, so
            // that it is still arriving when the window is activated.
            slow.count = 1;
            slow.slowChunk = 64;
            slow.slowPause = 0.03;
            ASSERT_TRUE(store().addSwitch(slow));
        }
        controller = std::make_unique<AppController>();
        // Asked before launch(), so the requests run while the window is being built. It succeeds
        // only with the licence agreed, which SetUp() has seen to.
        ASSERT_TRUE(controller->prefetchBootstrap());
        ASSERT_TRUE(controller->launch());
        if (!c.slowConfiguration) {
            // The window is not key yet: its activation, which the platform may deliver while
            // the answers arrive, is held back until bootstrap() activates it.
            const QSignalBlocker notKeyYet(controller->mainWindow());
            // Two recorded requests show that both were sent, not that the answers have been
            // taken.
            ASSERT_TRUE(zv::test::waitUntil([this] { return bootstrapPaths().size() == 2; }));
            // Asked for, not yet taken: nothing of it is shown or stored.
            EXPECT_NE(controller->trackmoorSourceItem()->statusType(), SourceItem::kStatusBusy);
            EXPECT_TRUE(storedGenres().isEmpty());
            EXPECT_FALSE(controller->isConfigurationLoaded());
        }

        ASSERT_TRUE(bootstrap());
        EXPECT_TRUE(genresStoredWhenPosted);
        EXPECT_TRUE(alerts.isEmpty());
        EXPECT_FALSE(storedGenres().isEmpty());
        EXPECT_EQ(controller->trackmoorSourceItem()->statusType(), SourceItem::kStatusCount);
        // A second activation must send nothing more; the comparison below would show a repeated
        // path.
        controller->mainWindowDidBecomeKey();
        QCoreApplication::processEvents();
        // Each asked for once (the screen shown at start asks for its own lists meanwhile).
        EXPECT_EQ(bootstrapPaths(), (QStringList{kConfigurationPath, kGenresPath}));
        controller.reset();
    }
}

// With both answers in before the activation, the window is drawn once with the genres: the
// configuration's hand-over, one posted call, delivers the genres too, so that no frame with
// the store row busy comes in between.
TEST_F(StartupTest, BothAnswersInHandAreTakenInOneTurnOfTheEventLoop)
{
    controller = std::make_unique<AppController>();
    ASSERT_TRUE(controller->prefetchBootstrap());
    ASSERT_TRUE(controller->launch());
    {
        const QSignalBlocker notKeyYet(controller->mainWindow());
        ASSERT_TRUE(zv::test::waitUntil([this] { return bootstrapPaths().size() == 2; }));
        // The local store's genre answer is read on the worker meanwhile.
        zv::test::spinEventLoop(std::chrono::milliseconds(300));
    }
    // Events have run during the waits, yet the answers must still be held back for the
    // activation.
    ASSERT_FALSE(controller->isConfigurationLoaded());

    controller->mainWindowDidBecomeKey();
    // Delivers the queued calls addressed to the controller and nothing else: no painting, timer
    // or socket event can come in between. What the checks below find was therefore done by those
    // calls.
    QCoreApplication::sendPostedEvents(controller.get(), QEvent::MetaCall);
    EXPECT_TRUE(controller->isConfigurationLoaded());
    EXPECT_FALSE(storedGenres().isEmpty());
    EXPECT_EQ(controller->trackmoorSourceItem()->statusType(), SourceItem::kStatusCount);
    EXPECT_EQ(bootstrapPaths(), (QStringList{kConfigurationPath, kGenresPath}));
}

TEST_F(StartupTest, AFailedConfigurationAskedForAheadIsShownAtTheActivationAndRetriedAnew)
{
    zv::test::SampleStoreSwitch failure;
    failure.path = kConfigurationPath;
    // The failure is used up by the request made ahead, so the retry gets a normal answer.
    failure.count = 1;
    failure.status = 500;
    ASSERT_TRUE(store().addSwitch(failure));
    controller = std::make_unique<AppController>();
    ASSERT_TRUE(controller->prefetchBootstrap());
    ASSERT_TRUE(controller->launch());
    ASSERT_TRUE(zv::test::waitUntil([this] { return !store().requests().isEmpty(); }));
    QCoreApplication::processEvents();
    // The failed answer is kept without an alert, since the window is not active yet.
    EXPECT_TRUE(alerts.isEmpty());

    answer = [](const ShownAlert &) { return int(zv::Alert::FirstButton); }; // Retry
    ASSERT_TRUE(bootstrap());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().buttons, (QStringList{"Retry", "Quit"}));
    // The failed request made ahead, the retry, then the genres. Taking the kept failure sends no
    // request of its own; without the retry the first path would stand here once.
    EXPECT_EQ(bootstrapPaths(), (QStringList{kConfigurationPath, kConfigurationPath, kGenresPath}));
}

TEST_F(StartupTest, NothingIsAskedForAheadBeforeTheLicenceIsAgreed)
{
    defaults().setBool(false, QStringLiteral("userHasAgreedLicense"));
    controller = std::make_unique<AppController>();
    // A refusal must not use up the one request allowed per run: the same controller is asked
    // again after the agreement and has to accept.
    EXPECT_FALSE(controller->prefetchBootstrap());
    defaults().setBool(true, QStringLiteral("userHasAgreedLicense"));
    EXPECT_TRUE(controller->prefetchBootstrap());
    // Once per run.
    EXPECT_FALSE(controller->prefetchBootstrap());
    // No launch or activation happens here, so asking ahead must send both requests by itself.
    ASSERT_TRUE(zv::test::waitUntil([this] { return bootstrapPaths().size() == 2; }));
    EXPECT_EQ(bootstrapPaths(), (QStringList{kConfigurationPath, kGenresPath}));
}

TEST_F(StartupTest, HiddenGenresStayHiddenAcrossARefetch)
{
    // No bootstrap follows; the genre answer is handed to the controller directly, so the test
    // decides exactly what is stored before and what arrives.
    launch();
    defaults().setObject(
        zv::KeyedArchiver::archivedDataWithRootObject(zvObjectVariantList(QList<ZVGenrePtr>{
            genre(3, "House", true), genre(5, "Techno"), genre(9, "Gone", true)})),
        QStringLiteral("genres"));
    // The answer carries no hidden flags. "House" keeps the one stored for it, "Gone" is absent
    // from the answer and is dropped although it was hidden, and the two new genres start out
    // visible.
    controller->handleGenreResponse(zvObjectVariantList(QList<ZVGenrePtr>{
        genre(5, "Techno"), genre(11, "Ambient"), genre(3, "House"), genre(7, "Dubstep")}));

    const QList<ZVGenrePtr> genres = storedGenres();
    QStringList names;
    QList<bool> hidden;
    for (const ZVGenrePtr &g : genres) {
        names.append(g->name());
        hidden.append(g->isHidden());
    }
    EXPECT_EQ(names, (QStringList{"Ambient", "Dubstep", "House", "Techno"}));
    // In step with the names: only "House", third in the sorted list, is hidden.
    EXPECT_EQ(hidden, (QList<bool>{false, false, true, false}));
    // The hidden genre is not listed under the catalogue rows.
    const SourceItemPtr topDownloads = controller->sourceListItems().first()->children().at(1);
    // Four genres are stored and one of them is hidden, which leaves three rows.
    EXPECT_EQ(topDownloads->countOfChildren(), 3);
}

TEST_F(StartupTest, ConfigurationFailureOffersRetryAndQuitWithoutACachedConfiguration)
{
    launch();
    zv::test::SampleStoreSwitch failure;
    failure.path = kConfigurationPath;
    // One failure only, so the retry succeeds and a single alert is shown.
    failure.count = 1;
    failure.status = 500;
    ASSERT_TRUE(store().addSwitch(failure));
    answer = [](const ShownAlert &) { return int(zv::Alert::FirstButton); }; // Retry

    ASSERT_TRUE(bootstrap());
    ASSERT_EQ(alerts.size(), 1);
    // No "Continue" here, as SetUp() removed what an earlier configuration had stored.
    EXPECT_EQ(alerts.first().buttons, (QStringList{"Retry", "Quit"}));
    EXPECT_EQ(alerts.first().informative,
              QStringLiteral("Zarvel was unable to fetch some required configuration from "
                             "Trackmoor."));
    EXPECT_EQ(requestedPaths(), (QStringList{kConfigurationPath, kConfigurationPath, kGenresPath}));
}

TEST_F(StartupTest, ConfigurationFailureWithACachedOneOffersContinue)
{
    // With values under these three keys the controller has a cached configuration to offer; what
    // the values say does not matter here.
    for (const char *key : {"secureUrl", "dataUrl", "currencyId"})
        defaults().setString(QStringLiteral("cached"), QString::fromLatin1(key));
    launch();
    zv::test::SampleStoreSwitch failure;
    failure.path = kConfigurationPath;
    failure.status = 503;
    ASSERT_TRUE(store().addSwitch(failure));
    // "Continue" is second only because a configuration is cached. Without one the same button
    // would be "Quit".
    answer = [](const ShownAlert &) { return int(zv::Alert::SecondButton); }; // Continue

    // The notification is posted although the request failed, so whatever waits for the
    // configuration goes on.
    ASSERT_TRUE(bootstrap());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().buttons, (QStringList{"Retry", "Continue", "Quit"}));
    EXPECT_TRUE(
        alerts.first().informative.contains(QStringLiteral("There is cached configuration")));
    // Start-up goes on with what is cached: no genre request.
    EXPECT_EQ(requestedPaths(), QStringList{kConfigurationPath});
    EXPECT_TRUE(controller->isConfigurationLoaded());
    EXPECT_FALSE(controller->isTerminating());
}

TEST_F(StartupTest, QuittingAsksAboutRunningDownloads)
{
    launch();
    // A download waits in the queue while the limit is 0.
    defaults().setInteger(0, QStringLiteral("maxConcurrentDownloads"));
    ZVDownloadController::sharedInstance().availableDownloader()->download(
        std::make_shared<ZVDownload>());
    answer = [](const ShownAlert &) { return int(zv::Alert::FirstButton); }; // Cancel
    EXPECT_EQ(controller->applicationShouldTerminate(), AppController::TerminateCancel);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().message, QStringLiteral("Downloads in progress. Quit anyway?"));
    EXPECT_EQ(alerts.first().buttons, (QStringList{"Cancel", "Quit anyway"}));
    // Cancelling the quit must leave the queue as it was; the second question depends on the
    // download still being there.
    EXPECT_TRUE(ZVDownloadController::sharedInstance().isDownloading());

    answer = [](const ShownAlert &) { return int(zv::Alert::SecondButton); }; // Quit anyway
    EXPECT_EQ(controller->applicationShouldTerminate(), AppController::TerminateNow);
}

TEST_F(StartupTest, QuittingWithAStoreSavedAtStartAsksNothing)
{
    auto stack = std::make_unique<ZVStoreStack>();
    ZVStoreStack *raw = stack.get();
    launch(std::move(stack));
    // The CRATES group reads the crates (and saves the first one) once the store is open.
    ZV_WAIT_UNTIL(raw->hasManagedObjectContext());
    // The first crate was saved during the opening. With nothing left unsaved in the main context,
    // quitting has neither an error nor a question to show.
    EXPECT_FALSE(raw->managedObjectContext()->hasChanges());
    EXPECT_EQ(controller->applicationShouldTerminate(), AppController::TerminateNow);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(StartupTest, QuittingWhileTheStoreCannotBeSavedAsksWhetherToQuitAnyway)
{
    // A model whose one entity needs a value: an object without it cannot be saved.
    auto model
        = std::make_shared<zv::ManagedObjectModel>(QStringLiteral("QuitTest"), QStringLiteral("1"));
    zv::EntityDescription note(QStringLiteral("Note"));
    zv::AttributeDescription text;
    text.name = QStringLiteral("text");
    // A required attribute without a value makes the save fail each time it is tried.
    text.optional = false;
    note.addAttribute(text);
    model->addEntity(note);
    zv::ModelBundle bundle;
    bundle.addModel(model);
    auto stack = std::make_unique<ZVStoreStack>(nullptr, bundle);
    // The failure has to come from the save made while quitting, not from one made as soon as the
    // object is inserted.
    stack->setSavesAfterEachChange(false);
    launch(std::move(stack));
    ASSERT_TRUE(controller->managedObjectContext());
    ASSERT_TRUE(
        controller->managedObjectContext()->insertNewObjectForEntity(QStringLiteral("Note")));

    // Both cases use the same controller. The cancelled quit comes first and leaves the unsaved
    // object in place, so the second quit meets the same failure.
    const struct
    {
        const char *name;
        int answer;
        AppController::TerminateReply expected;
    } cases[] = {
        {"Cancel keeps running", zv::Alert::SecondButton, AppController::TerminateCancel},
        {"Quit anyway quits", zv::Alert::FirstButton, AppController::TerminateNow},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each quit is counted by itself: two alerts, not four after the second.
        alerts.clear();
        const int questionAnswer = c.answer;
        // Tells the two alerts apart by their text, so the case's answer goes to the question and
        // the error before it is simply dismissed.
        answer = [questionAnswer](const ShownAlert &shown) {
            return shown.message.startsWith(QStringLiteral("Could not save"))
                       ? questionAnswer
                       : int(zv::Alert::FirstButton);
        };
        EXPECT_EQ(controller->applicationShouldTerminate(), c.expected);
        ASSERT_EQ(alerts.size(), 2);
        // First the error itself, then the question.
        EXPECT_FALSE(alerts.at(0).message.isEmpty());
        EXPECT_EQ(alerts.at(1).message,
                  QStringLiteral("Could not save changes while quitting. Quit anyway?"));
        // The order is the reverse of the downloads question: here the first button quits and the
        // second keeps the application running.
        EXPECT_EQ(alerts.at(1).buttons, (QStringList{"Quit anyway", "Cancel"}));
    }
}

TEST_F(StartupTest, AFailedGenreRequestKeepsTheStoredListAndStartUpGoesOn)
{
    // The exact bytes are kept so that the check at the end can show the stored list was not
    // written again in another form, hidden flag included.
    const QByteArray previous = zv::KeyedArchiver::archivedDataWithRootObject(
        zvObjectVariantList(QList<ZVGenrePtr>{genre(3, "House", true)}));
    defaults().setObject(previous, QStringLiteral("genres"));
    launch();
    zv::test::SampleStoreSwitch failure;
    failure.path = kGenresPath;
    failure.status = 500;
    ASSERT_TRUE(store().addSwitch(failure));

    // The notification comes although the genres failed; it must not wait for an answer that is
    // not coming.
    ASSERT_TRUE(bootstrap());
    ASSERT_EQ(alerts.size(), 1);
    // There is nothing to choose: unlike a failed configuration, missing genres offer no retry and
    // do not stop the start.
    EXPECT_EQ(alerts.first().buttons, QStringList{"OK"});
    EXPECT_EQ(defaults().objectForKey(QStringLiteral("genres")).toByteArray(), previous);
    EXPECT_EQ(controller->trackmoorSourceItem()->statusType(), SourceItem::kStatusCount);
}

TEST_F(StartupTest, TheRestoredSelectionAndOpenRowsSurviveTheGenreList)
{
    // Without the two flags the welcome tab would open and select "Browser" in place of the
    // default row.
    defaults().setBool(true, QStringLiteral("hasSeenWelcome"));
    defaults().setBool(true, QStringLiteral("hasRunBefore"));
    AppController &app = launch();
    const QModelIndex charts = app.sourceListController()->indexForIndexPath({0, 4});
    // Opened before the genres arrive, so the row has to stay open while the bootstrap fills in
    // the list.
    app.sourceListView()->expand(charts);
    ASSERT_NE(app.selectedSourceListItem(), nullptr);
    ASSERT_EQ(app.selectedSourceListItem()->name(), QStringLiteral("Top Downloads"));

    ASSERT_TRUE(bootstrap());
    ASSERT_NE(app.selectedSourceListItem(), nullptr);
    EXPECT_EQ(app.selectedSourceListItem()->name(), QStringLiteral("Top Downloads"));
    // The index is asked for again, because a plain QModelIndex is not to be kept across changes
    // of the model.
    EXPECT_TRUE(
        app.sourceListView()->isExpanded(app.sourceListController()->indexForIndexPath({0, 4})));
}
