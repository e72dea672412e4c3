// The of-interest controller with a set clock and fake robots: when runs start, the prompt,
// the timers, the purge, the criteria notice; its menus; its source-list items and badges.
#include "OfInterestControllerSupport.h"

#include "OfInterestSourceGroupItem.h"
#include "SourceItem.h"
#include "ZVOfInterestPlayedTransformer.h"
#include "ZVOfInterestTransformer.h"
#include "ZVPlayerContentProvider.h"
#include "ZVTableView.h"
#include "ZVTheme.h"
#include "ImageNamed.h"

#include "support/TestSupport.h"

#include "desktop/LauncherBadge.h"
#include "foundation/MainThread.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ofinterest_test;

namespace {

// Tests move time by assigning the clock and end queued robots by hand with finishRobot, so
// intervals of hours and days are checked without waiting for them.
class OfInterestControllerTest : public ::testing::Test, public ControllerFixture
{
protected:
    zv::UserDefaults &defaults() { return zv::UserDefaults::standard(); }
    // Sets the same key that update() sets by itself; the tests that start runs by another route
    // set it beforehand.
    void seen() { defaults().setBool(true, ZVOfInterestController::kHasSeenOfInterestKey); }
};

TEST_F(OfInterestControllerTest, AHourlyCheckIsDueOnlyAfterMoreThanAnHour)
{
    seen();
    const struct
    {
        int minutesAgo;
        bool runs;
    } cases[] = {{59, false}, {60, false}, {61, true}};
    // The cases sit around the border: a last run 59 or exactly 60 minutes ago queues nothing, 61
    // minutes ago queues one robot.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.minutesAgo);
        queued.clear();
        robots.clear();
        // A recent check time can hold back a run by itself, so the one left by the case before is
        // removed and only the last run time decides.
        defaults().removeObjectForKey(ZVOfInterestController::kLastCheckTimeKey);
        defaults().setObject(now.addSecs(-60 * c.minutesAgo), ZVOfInterestController::kLastRunTimeKey);
        controller->checkForUpdates();
        // Finishing the robot of the 61-minute case ends its run, so that the last check of this
        // test does not meet one still going.
        EXPECT_EQ(queued.size(), c.runs ? 1 : 0);
        if (c.runs)
            finishRobot();
    }
    // Without any last run a run is due.
    queued.clear();
    defaults().removeObjectForKey(ZVOfInterestController::kLastRunTimeKey);
    controller->checkForUpdates();
    EXPECT_EQ(queued.size(), 1);
}

// A last run time written while the clock was a month ahead, the clock since put right: it
// counts as now, so the check comes due one interval later instead of a month later.
TEST_F(OfInterestControllerTest, ALastRunTimeInTheFutureCountsAsNow)
{
    seen();
    defaults().setInteger(0, ZVOfInterestController::kCheckIntervalKey);
    defaults().removeObjectForKey(ZVOfInterestController::kLastCheckTimeKey);
    defaults().setObject(now.addDays(30), ZVOfInterestController::kLastRunTimeKey);
    controller->checkForUpdates();
    EXPECT_TRUE(queued.isEmpty());
    // The check that finds the future date starts nothing but writes the present time over it, and
    // the next checks measure from there.
    EXPECT_EQ(defaults().objectForKey(ZVOfInterestController::kLastRunTimeKey).toDateTime(), now);
    now = now.addSecs(30 * 60);
    controller->checkForUpdates();
    EXPECT_TRUE(queued.isEmpty());
    // 30 and 31 minutes add up to 61 since the rewritten time, just past the hour, while the check
    // at 30 minutes came too early.
    now = now.addSecs(31 * 60);
    controller->checkForUpdates();
    EXPECT_EQ(queued.size(), 1);
}

// The clock set back a day: the purge goes by the clock as it now is, removing what was added
// more than a day before it and nothing later, rows added "tomorrow" by its count included.
TEST_F(OfInterestControllerTest, APurgeWithTheClockSetBackADayRemovesOnlyWhatItShould)
{
    // The rows are dated from this fixed moment, because the clock itself is moved twice below.
    const QDateTime real = now;
    addRelease(1, real.addDays(-3));
    addRelease(2, real.addSecs(-36 * 3600));
    addRelease(3, real.addSecs(-3600));
    addChart(4, real.addSecs(-49 * 3600));
    addChart(5, real);
    commit();
    // Interval 0 keeps one day, so the limit is now 48 hours before the real time: release 1 at 72
    // hours and chart 4 at 49 hours go, release 2 at 36 hours stays.
    now = real.addDays(-1);
    defaults().setInteger(0, ZVOfInterestController::kRemoveIntervalKey);
    controller->purgeItems();
    EXPECT_EQ(store.storedIdentifiers("ReleaseOfInterest"), (QSet<qint64>{2, 3}));
    EXPECT_EQ(store.storedIdentifiers("ChartOfInterest"), QSet<qint64>{5});
    // The clock put right again: the rows of the day before go at the next purge.
    now = real.addSecs(3600);
    // With the clock one hour past the real time the limit lies 23 hours before it, so release 2
    // at 36 hours goes and release 3 at one hour stays.
    controller->purgeItems();
    EXPECT_EQ(store.storedIdentifiers("ReleaseOfInterest"), QSet<qint64>{3});
    EXPECT_EQ(store.storedIdentifiers("ChartOfInterest"), QSet<qint64>{5});
}

TEST_F(OfInterestControllerTest, ACancelledPromptKeepsTheLastRunTimeAndDelaysTheNextCheck)
{
    seen();
    // Without a password the fake prompt counts as cancelled: it is recorded, but no robot
    // follows.
    password.reset();
    // Two hours is past the hourly limit, so the check has a reason to start a run and gets as far
    // as the prompt.
    const QDateTime lastRun = now.addSecs(-2 * 3600);
    defaults().setObject(lastRun, ZVOfInterestController::kLastRunTimeKey);
    controller->checkForUpdates();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_FALSE(prompts.first().failed);
    EXPECT_TRUE(queued.isEmpty());
    // A cancel must not look like a run: the last run time stays as it was and only the check time
    // moves to the present.
    EXPECT_EQ(defaults().objectForKey(ZVOfInterestController::kLastRunTimeKey).toDateTime(), lastRun);
    EXPECT_EQ(defaults().objectForKey(ZVOfInterestController::kLastCheckTimeKey).toDateTime(), now);
    // The next tick within the hour asks nothing; Reset clears both times.
    now = now.addSecs(30 * 60);
    // The last run is now two and a half hours old, yet the check made 30 minutes ago holds this
    // one back, so the user is not asked again on each tick.
    controller->checkForUpdates();
    EXPECT_EQ(prompts.size(), 1);
    controller->resetLastUpdateTime(nullptr);
    EXPECT_FALSE(defaults().hasUserValueForKey(ZVOfInterestController::kLastRunTimeKey));
    EXPECT_FALSE(defaults().hasUserValueForKey(ZVOfInterestController::kLastCheckTimeKey));
}

TEST_F(OfInterestControllerTest, TimersFollowTheirIntervals)
{
    seen();
    controller->scheduleOfInterestRobotTimer();
    // A QPointer turns null when its timer is deleted, so the later check on it shows that the old
    // timer is gone and not merely replaced.
    QPointer<QTimer> check = controller->ofInterestUpdateTimer();
    ASSERT_TRUE(check);
    // The timer ticks once a minute; whether the hour has passed is decided in checkForUpdates,
    // not by the timer's interval.
    EXPECT_EQ(check->interval(), 60 * 1000);
    // A change between 0 and 1 keeps the running timer; 2 drops it, 1 brings one back.
    defaults().setInteger(1, ZVOfInterestController::kCheckIntervalKey);
    // The same pointer shows that the timer was kept, not stopped and created anew. No schedule
    // call is made after a change of the default.
    EXPECT_EQ(controller->ofInterestUpdateTimer(), check.data());
    defaults().setInteger(2, ZVOfInterestController::kCheckIntervalKey);
    EXPECT_FALSE(controller->ofInterestUpdateTimer());
    EXPECT_FALSE(check);
    defaults().setInteger(1, ZVOfInterestController::kCheckIntervalKey);
    ASSERT_TRUE(controller->ofInterestUpdateTimer());

    // There is no purge timer until the remove interval is set; 1 brings an hourly one, 3 takes it
    // away again.
    EXPECT_FALSE(controller->ofInterestPurgeTimer());
    defaults().setInteger(1, ZVOfInterestController::kRemoveIntervalKey);
    ASSERT_TRUE(controller->ofInterestPurgeTimer());
    EXPECT_EQ(controller->ofInterestPurgeTimer()->interval(), 3600 * 1000);
    defaults().setInteger(3, ZVOfInterestController::kRemoveIntervalKey);
    EXPECT_FALSE(controller->ofInterestPurgeTimer());
}

TEST_F(OfInterestControllerTest, APurgeDeletesRowsOlderThanTheIntervalAndSaves)
{
    addRelease(1, now.addDays(-8));
    addRelease(2, now.addDays(-6));
    addChart(3, now.addDays(-30));
    addChart(4, now.addSecs(-60));
    commit();
    // Neither 3 nor 7 purges anything: even the release eight days old and the chart thirty days
    // old are left alone.
    for (int interval : {3, 7}) {
        defaults().setInteger(interval, ZVOfInterestController::kRemoveIntervalKey);
        controller->purgeItems();
        EXPECT_EQ(store.storedIdentifiers("ReleaseOfInterest"), (QSet<qint64>{1, 2}));
    }
    // Emptied so that the badge read at the end comes from the purge that deletes rows.
    dockBadges.clear();
    // Interval 1 keeps a week, and the two releases lie on either side of it: eight days old goes,
    // six days old stays.
    defaults().setInteger(1, ZVOfInterestController::kRemoveIntervalKey);
    controller->purgeItems();
    EXPECT_EQ(store.storedIdentifiers("ReleaseOfInterest"), QSet<qint64>{2});
    EXPECT_EQ(store.storedIdentifiers("ChartOfInterest"), QSet<qint64>{4});
    ASSERT_FALSE(dockBadges.isEmpty());
    // One release and one chart are left, and the dock badge adds up both lists.
    EXPECT_EQ(dockBadges.last(), 2);
}

TEST_F(OfInterestControllerTest, AnInvalidLoginAsksAgainAndACancelLeavesNoRobot)
{
    seen();
    controller->runOfInterestRobot(nullptr);
    ASSERT_EQ(queued.size(), 1);
    EXPECT_TRUE(controller->ofInterestRobotIsRunning());
    // The start notice is posted by hand here, and the group item turns busy on it.
    zv::NotificationCenter::defaultCenter().post(ofInterestRobotDidStartNotification, nullptr);
    EXPECT_EQ(controller->ofInterestSourceGroupItem()->statusType(), SourceItem::kStatusBusy);

    // The password is taken away only after the first prompt was answered, so the prompt that
    // follows the failed login is cancelled.
    password.reset();
    finishRobot(invalidLogin());
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_TRUE(prompts.last().failed);
    EXPECT_EQ(prompts.last().message, QStringLiteral("Failed to log in to Trackmoor"));
    // The queue still holds just the first robot, and the group item goes from busy back to its
    // count, so a cancelled login leaves no run hanging.
    EXPECT_EQ(queued.size(), 1);
    EXPECT_FALSE(controller->ofInterestRobotIsRunning());
    EXPECT_EQ(controller->ofInterestSourceGroupItem()->statusType(), SourceItem::kStatusCount);
    EXPECT_TRUE(indexRobots.isEmpty());

    QMenu menu;
    menu.addAction(QStringLiteral("Update"))->setProperty(ZVOfInterestController::kTagProperty, 8);
    // Disabled beforehand, so that finding the entry enabled proves that menuNeedsUpdate did it
    // once the run was over.
    menu.actions().first()->setEnabled(false);
    controller->menuNeedsUpdate(&menu);
    EXPECT_TRUE(menu.actions().first()->isEnabled());

    // With a password the failed run is followed by a new robot.
    password = QStringLiteral("right");
    finishRobot(invalidLogin());
    EXPECT_EQ(queued.size(), 2);
    EXPECT_TRUE(controller->ofInterestRobotIsRunning());
}

TEST_F(OfInterestControllerTest, UpdateDuringARunStartsNoSecondRobotAndSuccessIndexes)
{
    // Interval 2 means no update timer, so a robot in the queue can only come from the update
    // calls of this test.
    defaults().setInteger(2, ZVOfInterestController::kCheckIntervalKey);
    controller->update(nullptr);
    EXPECT_TRUE(defaults().boolForKey(ZVOfInterestController::kHasSeenOfInterestKey));
    EXPECT_TRUE(queued.isEmpty()); // on the next loop pass
    zv::test::waitUntil([&] { return !queued.isEmpty(); });
    ASSERT_EQ(queued.size(), 1);
    // The first start was put off to the next loop pass, so both the main-thread calls and the
    // events are processed before counting; otherwise a second robot could still be on its way
    // unseen.
    controller->update(nullptr);
    zv::processPendingMainThreadCalls();
    QCoreApplication::processEvents();
    EXPECT_EQ(queued.size(), 1);
    finishRobot();
    ASSERT_EQ(indexRobots.size(), 1);
    // A successful run is followed by an index robot, which goes into the same queue as the update
    // robots.
    EXPECT_EQ(queued.last(), indexRobots.last());
}

TEST_F(OfInterestControllerTest, EachCriteriaChangeNotifiesOnceStartsTheIndexAndForgetsRelevance)
{
    const ZVReleasePtr listed = release(7, 0, 0, {});
    addRelease(7, now, false, false, listed);
    commit();
    // Given a relevance after the commit, so that the 0 found at the end can only come from the
    // criteria change.
    listed->setRelevance(2);
    int notices = 0;
    QObject context;
    zv::NotificationCenter::defaultCenter().addObserver(
        ZVOfInterestMatchCriteriaDidChange, controller.get(), &context,
        [&](const zv::Notification &) { ++notices; });

    // Two criteria of different kinds are inserted before one pass over the pending changes, and
    // together they make one notice and one index robot.
    store.addEntry("PerformerOfInterest", 5);
    store.addEntry("LabelOfInterest", 6);
    store.main().processPendingChanges();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(indexRobots.size(), 1);
    // On an empty list value(0) gives an empty variant and so a null pointer, which the assertion
    // below catches before it is used.
    const auto shownRow
        = controller->releasesOfInterestController()->content().value(0).value<zv::ManagedObjectPtr>();
    ASSERT_TRUE(shownRow);
    const auto shown = zvObjectFromVariant<ZVRelease>(shownRow->valueForKey("object"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->storedRelevance(), 0);

    // A change of a row of interest is no criteria change.
    store.main().processPendingChanges();
    auto row = controller->releasesOfInterestController()->content().value(0);
    row.value<zv::ManagedObjectPtr>()->setValue(true, "played");
    // The played mark goes through the same pass over pending changes as the criteria did, but the
    // count of notices stays at 1.
    store.main().processPendingChanges();
    EXPECT_EQ(notices, 1);
}

// --- menus

class OfInterestMenuTest : public OfInterestControllerTest
{
protected:
    // A window whose focused table lists the tracks.
    ZVTableView *showTable(const QList<ZVTrackPtr> &tracks)
    {
        // The member keeps the provider alive while the table uses it, and selecting all its rows
        // makes the menus apply to each of the given tracks.
        rows = ZVPlayerContentProvider::withContent(zvObjectVariantList(tracks));
        rows->selectAll();
        // The table is a child of the window, which deletes it; the member is only a plain pointer
        // to it.
        table = new ZVTableView(&window);
        table->setController(rows.get());
        window.resize(300, 200);
        table->resize(300, 200);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        table->setFocus();
        // Focus arrives through the event loop, and the menu entries depend on the focused table,
        // so the test must wait for it before it updates a menu.
        zv::test::waitUntil([&] { return QApplication::focusWidget() == table; });
        return table;
    }
    static QAction *tagged(QMenu &menu, int tag)
    {
        // An action without the property also reads as 0, which is a tag in use, so the property
        // has to be valid as well as equal.
        for (QAction *a : menu.actions())
            if (a->property(ZVOfInterestController::kTagProperty).toInt() == tag
                && a->property(ZVOfInterestController::kTagProperty).isValid())
                return a;
        return nullptr;
    }
    // Lists the live entries only. The entry must have a submenu, as its pointer is used
    // unchecked.
    static QStringList titles(QAction *entry)
    {
        QStringList list;
        for (QAction *a : entry->menu()->actions())
            if (a->isEnabled())
                list.append(a->text());
        return list;
    }

    QWidget window;
    ZVTableView *table = nullptr;
    std::shared_ptr<ZVPlayerContentProvider> rows;
};

TEST_F(OfInterestMenuTest, WithoutATableOrOnTheChartsListOnlyUpdateIsLive)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Update"))->setProperty(ZVOfInterestController::kTagProperty, 8);
    ZVOfInterestController::addTaggedEntries(&menu);
    // The first pass has no focused table at all, the second has the charts list focused; the same
    // entries must be dead in both.
    for (bool charts : {false, true}) {
        SCOPED_TRACE(charts);
        QWidget host;
        if (charts) {
            // The view is only lent to the host so that it can be shown and take the focus. It is
            // taken out again at the end of the pass, because a QWidget deletes its children.
            controller->chartsOfInterestTableView()->setParent(&host);
            host.show();
            QApplication::setActiveWindow(&host);
            controller->chartsOfInterestTableView()->setFocus();
            zv::test::waitUntil([&] {
                return QApplication::focusWidget() == controller->chartsOfInterestTableView();
            });
        }
        controller->menuNeedsUpdate(&menu);
        for (int tag : {0, 1, 2, 3, 4, 5, 10, 11})
            EXPECT_FALSE(tagged(menu, tag)->isEnabled()) << tag;
        EXPECT_TRUE(tagged(menu, 8)->isEnabled());
        if (charts)
            controller->chartsOfInterestTableView()->setParent(nullptr);
    }
}

TEST_F(OfInterestMenuTest, TwoTracksWithOneArtistOfInterestOfferToRemoveItAndAddTheRest)
{
    // Artist 1 is on both tracks and already of interest; artist 2, label 30 and genre 40 are not,
    // which leaves something to remove and something to add.
    store.addEntry("PerformerOfInterest", 1);
    ASSERT_TRUE(store.save());
    auto first = std::make_shared<ZVTrack>();
    first->setIdentifier(100);
    first->setName(QStringLiteral("One"));
    first->setPerformers({performer(1), performer(2)});
    first->setLabel(storeObject<ZVLabel>(30));
    first->setGenre(storeObject<ZVGenre>(40));
    auto second = std::make_shared<ZVTrack>();
    second->setIdentifier(101);
    second->setName(QStringLiteral("Two"));
    second->setPerformers({performer(1)});
    second->setLabel(storeObject<ZVLabel>(30));
    showTable({first, second});

    QMenu menu; // a list's context menu: the controller lays out its entries
    controller->menuNeedsUpdate(&menu);
    EXPECT_TRUE(tagged(menu, 3)->isEnabled());
    // Entry 3 offers the artists that can be removed, so only 1 is named. The title is the default
    // name that storeObject makes from the identifier.
    EXPECT_EQ(titles(tagged(menu, 3)), QStringList{QStringLiteral("#1")});
    EXPECT_TRUE(tagged(menu, 1)->isEnabled());
    // Both tracks carry label 30 as separate objects, yet it is offered once.
    EXPECT_EQ(titles(tagged(menu, 1)), QStringList{QStringLiteral("#30")});

    // Entry 10 adds the label, the other artist and the genre in one save.
    tagged(menu, 10)->trigger();
    EXPECT_EQ(store.storedIdentifiers("PerformerOfInterest"), (QSet<qint64>{1, 2}));
    EXPECT_EQ(store.storedIdentifiers("LabelOfInterest"), QSet<qint64>{30});
    EXPECT_EQ(store.storedIdentifiers("GenreOfInterest"), QSet<qint64>{40});
    // Nothing unsaved is left in the context, so the entry itself has saved.
    EXPECT_FALSE(store.main().hasChanges());

    // Entry 11 then removes everything of interest, the first artist included.
    for (const ZVTrackPtr &t : {first, second})
        ZVItemState::setRelevance(*t, 0);
    // The tracks' relevance was set back to 0 first, the value a criteria change leaves on listed
    // releases, so that no figure from before the change stays on them.
    controller->menuNeedsUpdate(&menu);
    tagged(menu, 11)->trigger();
    EXPECT_TRUE(store.storedIdentifiers("PerformerOfInterest").isEmpty());

    // One entry of a submenu saves at once.
    for (const ZVTrackPtr &t : {first, second})
        ZVItemState::setRelevance(*t, 0);
    controller->menuNeedsUpdate(&menu);
    // After the removal no artist is of interest, so entry 0 offers artists again. The test takes
    // whichever comes first and therefore checks only the number stored.
    QAction *addArtist = tagged(menu, 0)->menu()->actions().value(0);
    ASSERT_TRUE(addArtist);
    addArtist->trigger();
    EXPECT_EQ(store.storedIdentifiers("PerformerOfInterest").size(), 1);
}

// --- section

class OfInterestSectionTest : public OfInterestControllerTest
{};

} // namespace

// Collects the property map of each launcher signal it gets. The list it appends to belongs to the
// test and must be set before the first signal arrives.
class LauncherReceiver : public QObject
{
    Q_OBJECT

public:
    QList<QVariantMap> *into = nullptr;

public Q_SLOTS:
    void update(const QString &, const QVariantMap &properties) { into->append(properties); }
};

namespace {

TEST_F(OfInterestSectionTest, BadgesCountUnviewedOrUnplayedRowsByTheBadgeType)
{
    for (qint64 id : {1, 2, 3})
        addRelease(id, now, false, true);
    addRelease(4, now, true, true);
    addChart(5, now, false, true);
    addChart(6, now, false, true);
    commit();
    // Read anew on each call, so that every comparison sees the source items as they are after the
    // latest change.
    const auto counts = [&] {
        return std::pair(controller->releaseSourceItem()->statusValue(),
                         controller->chartSourceItem()->statusValue());
    };
    defaults().setInteger(0, ZVOfInterestController::kBadgeTypeKey);
    // Type 0 counts unviewed rows: releases 1 to 3 but not 4, which is viewed, and both charts.
    // The dock shows the sum, 3 + 2 = 5.
    EXPECT_EQ(counts(), std::pair(3.0, 2.0));
    ASSERT_FALSE(dockBadges.isEmpty());
    EXPECT_EQ(dockBadges.last(), 5);
    defaults().setInteger(1, ZVOfInterestController::kBadgeTypeKey);
    // Type 1 counts unplayed rows, and all six were added as played. Type 2 below shows no count
    // whatever the rows hold.
    EXPECT_EQ(counts(), std::pair(0.0, 0.0));
    EXPECT_EQ(dockBadges.last(), 0);
    defaults().setInteger(2, ZVOfInterestController::kBadgeTypeKey);
    EXPECT_EQ(counts(), std::pair(0.0, 0.0));
    EXPECT_EQ(dockBadges.last(), 0);
    // An unsaved viewed mark counts at once.
    defaults().setInteger(0, ZVOfInterestController::kBadgeTypeKey);
    auto rows = controller->releasesOfInterestController()->content();
    rows.first().value<zv::ManagedObjectPtr>()->setValue(true, "viewed");
    EXPECT_EQ(counts(), std::pair(2.0, 2.0));
}

TEST_F(OfInterestSectionTest, TheLauncherSignalCarriesTheCount)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    // A second connection under its own name listens, so the signal has to travel over the session
    // bus to be seen.
    QDBusConnection watcher = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                            QStringLiteral("launcher-watcher"));
    QList<QVariantMap> received;
    LauncherReceiver receiver;
    receiver.into = &received;
    // The empty service name accepts the signal from any sender; path, interface and signal name
    // still have to match.
    ASSERT_TRUE(watcher.connect(QString(), zv::LauncherBadge::kObjectPath,
                                zv::LauncherBadge::kInterfaceName, zv::LauncherBadge::kSignalName,
                                &receiver, SLOT(update(QString, QVariantMap))));
    zv::LauncherBadge badge(bus);
    badge.setCount(5);
    // A count of 0 still sends a signal, with count-visible false, since a launcher that heard
    // nothing would go on showing the 5.
    badge.setCount(0);
    zv::test::waitUntil([&] { return received.size() == 2; });
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received.at(0).value(QStringLiteral("count")).toLongLong(), 5);
    EXPECT_TRUE(received.at(0).value(QStringLiteral("count-visible")).toBool());
    EXPECT_FALSE(received.at(1).value(QStringLiteral("count-visible")).toBool());
    // Qt keeps named connections until they are disconnected, and connecting again under the same
    // name would return the old one.
    QDBusConnection::disconnectFromBus(QStringLiteral("launcher-watcher"));
}

TEST_F(OfInterestSectionTest, ContextMenusDisableUpdateDuringARunAndMarkAllWithoutRows)
{
    seen();
    // The release is viewed but not played, so of the entries that mark all rows only the one for
    // played is live.
    addRelease(1, now, true, false);
    commit();
    const auto entries = [](QMenu *menu) {
        QStringList live;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isEnabled())
                live.append(a->text());
        return live;
    };
    auto *releases = controller->releaseSourceItem()->contextMenu();
    EXPECT_EQ(entries(releases),
              (QStringList{"Update", "Reset Last Update Time", "Mark All as Played", "Manage..."}));
    controller->runOfInterestRobot(nullptr);
    // A run blocks Update in the menus of both lists, since one robot serves releases and charts
    // alike; finishing it brings the entry back.
    for (SourceItemPtr item : {controller->releaseSourceItem(), controller->chartSourceItem()})
        EXPECT_FALSE(entries(item->contextMenu()).contains(QStringLiteral("Update")));
    finishRobot();
    EXPECT_TRUE(entries(controller->chartSourceItem()->contextMenu()).contains("Update"));
}

TEST_F(OfInterestSectionTest, PlayedMarksFollowThePlayerAndTheColourRedrawsTheDots)
{
    const ZVOfInterestPlayedTransformer played;
    const auto row = addRelease(9, now, false, true);
    const auto chart = addChart(9, now);
    // The release row is marked played and gets an image, the unplayed chart gets an empty one,
    // and a plain release that is no stored row gets no value at all.
    EXPECT_FALSE(played.transformedValue(QVariant::fromValue(row)).value<QImage>().isNull());
    EXPECT_TRUE(played.transformedValue(QVariant::fromValue(chart)).value<QImage>().isNull());
    EXPECT_TRUE(played.transformedValue(zvObjectVariant(release(9, 0, 0, {}))).isNull());
    // The paused current track of the release: "playing"; a chart of the same number is
    // another item.
    auto track = std::make_shared<ZVTrack>();
    // The track holds another release object with the same identifier 9, so the row must be
    // matched by number and not by pointer.
    track->setReleaseInfo(release(9, 0, 0, {}));
    testApp.playing = track;
    const QImage playing = played.transformedValue(QVariant::fromValue(row)).value<QImage>();
    EXPECT_EQ(playing, zvImageNamed(QStringLiteral("playing_16")));
    EXPECT_TRUE(played.transformedValue(QVariant::fromValue(chart)).value<QImage>().isNull());
    testApp.playing.reset();

    ZVOfInterestTransformer ofInterest;
    auto item = std::make_shared<ZVTrack>();
    // Relevance 2 draws a dot and 1 draws none.
    item->setRelevance(2);
    const QImage before = ofInterest.transformedValue(zvObjectVariant(item)).value<QImage>();
    EXPECT_FALSE(before.isNull());
    item->setRelevance(1);
    EXPECT_TRUE(ofInterest.transformedValue(zvObjectVariant(item)).isNull());
    item->setRelevance(2);
    defaults().setObject(ZVTheme::dataForColour(QColor(Qt::red)),
                         QStringLiteral("ofInterestHighlightColour"));
    // The item has relevance 2 as before and only the highlight colour differs, so a dot image
    // kept from the first call would make the two equal.
    const QImage after = ofInterest.transformedValue(zvObjectVariant(item)).value<QImage>();
    EXPECT_NE(after, before);
}

} // namespace

#include "ZVOfInterestControllerTest.moc"
