// The two screens of the section on a real store file: selection and the viewed mark, played
// marks, Mark All under a filter, deleting rows, the current track; the filter side bar.
#include "OfInterestControllerSupport.h"

#include "ZVOfInterestFilterCell.h"
#include "ZVOfInterestFilterController.h"
#include "ZVOutlineView.h"
#include "ZVPlayerContentProvider.h"
#include "ZVPlayerNotifications.h"
#include "ZVChartDetailController.h"
#include "ZVReleaseDetailController.h"
#include "ZVRolloverButton.h"
#include "ZVSplitView.h"
#include "ZVTableView.h"

#include "support/TestSupport.h"

#include "ui/Responder.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace ofinterest_test;

namespace {

// Set as the end of the responder chain, it counts the actions that the controller did not deal
// with itself and passed on.
class ApplicationDelegate : public QObject, public zv::Responder
{
public:
    QObject *responderObject() override { return this; }
    bool respondsToAction(const QString &action) const override
    {
        return action == QLatin1String("showDetailsOfCurrentPlayingTrack:");
    }
    bool performAction(const QString &, QObject *) override
    {
        ++received;
        return true;
    }
    int received = 0;
};

// Adds to the controller fixture the rows, the lookups and the count of saves that the tests of
// both screens share. The filter tests below build on it as well.
class OfInterestListsTest : public ::testing::Test, public ControllerFixture
{
protected:
    OfInterestListsTest()
    {
        zv::UserDefaults::standard().setBool(true, ZVOfInterestController::kHasSeenOfInterestKey);
    }

    // Rows 0..n-1, newest first, so arranged position i holds identifier first + i.
    void addReleases(int count, qint64 first = 100)
    {
        // The names give a text filter something to divide: with ten rows, "Gold" falls on 1, 4
        // and 7 and "Silver" on the other seven. Going back one minute per row keeps the order by
        // date unambiguous.
        for (int i = 0; i < count; ++i) {
            auto object = release(first + i, 0, 0, {});
            object->setName(i % 3 == 1 ? QStringLiteral("Gold %1").arg(i)
                                       : QStringLiteral("Silver %1").arg(i));
            addRelease(first + i, now.addSecs(-60 * i), false, false, object);
        }
        commit();
    }
    ZVPlayerContentProvider *releases() { return controller->releasesOfInterestController(); }
    // Identifiers in the order shown, after sorting and filtering. Comparing the list therefore
    // checks which rows are there and their order at once.
    QList<qint64> arranged(zv::ArrayController *rows)
    {
        QList<qint64> ids;
        for (const QVariant &row : rows->arrangedObjects())
            ids.append(row.value<zv::ManagedObjectPtr>()->valueForKey("identifier").toLongLong());
        return ids;
    }
    ManagedObjectPtr rowAt(zv::ArrayController *rows, qsizetype index)
    {
        return rows->arrangedObjectAt(index).value<zv::ManagedObjectPtr>();
    }
    // Asking for the view of the source item is what brings up the releases screen; the comparison
    // checks that the right one came. A failing ASSERT leaves just this helper, and the test that
    // called it goes on.
    void showReleases()
    {
        ASSERT_EQ(controller->viewForItem(controller->releaseSourceItem().get()),
                  controller->releasesOfInterestView());
    }
    // Counts from the creation of the fixture, so commits made while setting up are included.
    // Tests note the value first and compare the difference.
    int saves()
    {
        return _saves;
    }

    ControllerFixture &fixture() { return *this; }
    int _saves = 0;
    QObject _context;
    // Declared after the counter and the context object because members are initialised in this
    // order and destroyed in reverse: the observer is registered when both exist and its token
    // goes before them. It listens to the main context alone, so saves of other contexts are not
    // counted.
    zv::ObserverToken _saveObserver = zv::NotificationCenter::defaultCenter().addObserver(
        zv::kManagedObjectContextDidSaveNotification, &store.main(), &_context,
        [this](const zv::Notification &) { ++_saves; });
};

TEST_F(OfInterestListsTest, DeletingRowsSelectsTheRowThatTookTheirPlace)
{
    // The selection moves to the first deleted position, or to the last row left if that position
    // is gone. Deleting 2 to 4 selects 2, where the former row 5 now lies; deleting 8 and 9 of ten
    // leaves 7 as the last row.
    const struct
    {
        QList<qsizetype> deleted;
        qsizetype selectedAfter;
    } cases[] = {{{2, 3, 4}, 2}, {{8, 9}, 7}, {{0}, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.deleted.size());
        // Each case starts from an empty list and uses the identifiers 100 to 109 again, which is
        // why the end of the loop has to clear both the list and the store.
        addReleases(10);
        releases()->setSelectionIndexes(c.deleted);
        controller->removeSelectedItems(controller->releasesOfInterestTableView());
        EXPECT_EQ(releases()->arrangedCount(), 10 - c.deleted.size());
        EXPECT_EQ(releases()->selectionIndexes(), QList<qsizetype>{c.selectedAfter});
        // The deletion must have reached the store and not just the list on screen.
        EXPECT_EQ(store.storedIdentifiers("ReleaseOfInterest").size(), 10 - c.deleted.size());
        // Empty the list for the next case: deleting everything leaves nothing selected.
        releases()->selectAll();
        controller->removeSelectedItems(controller->releasesOfInterestTableView());
        EXPECT_EQ(releases()->arrangedCount(), 0);
        EXPECT_TRUE(releases()->selectionIndexes().isEmpty());
        EXPECT_TRUE(store.storedIdentifiers("ReleaseOfInterest").isEmpty());
    }
}

TEST_F(OfInterestListsTest, TheDeleteKeysOnTheChartsTableDeleteAndOtherKeysPassOn)
{
    addChart(1, now);
    addChart(2, now.addSecs(-60));
    commit();
    auto *charts = controller->chartsOfInterestController();
    ZVTableView *table = controller->chartsOfInterestTableView();
    charts->setSelectionIndex(0);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // False tells the table that the key was not used, so it can handle the key itself.
    EXPECT_FALSE(controller->tableKeyDown(&other, table));
    EXPECT_EQ(charts->arrangedCount(), 2);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    EXPECT_TRUE(controller->tableKeyDown(&del, table));
    // Chart 1 is the newer one and so was the selected first row; 2 remains.
    EXPECT_EQ(arranged(charts), QList<qint64>{2});
    EXPECT_EQ(store.storedIdentifiers("ChartOfInterest"), QSet<qint64>{2});
    // Any other table is not served.
    ZVTableView foreign;
    // The key counts as handled even for a table the controller does not know, but nothing is
    // deleted: the charts keep their one row.
    EXPECT_TRUE(controller->tableKeyDown(&del, &foreign));
    EXPECT_EQ(charts->arrangedCount(), 1);
}

TEST_F(OfInterestListsTest, SelectingMarksViewedOnceAndTheSameReleaseIsNotShownAgain)
{
    addReleases(2);
    // Taken after the commit in addReleases, so the comparison below covers the selection alone.
    const int before = saves();
    releases()->setSelectionIndex(0);
    EXPECT_TRUE(rowAt(releases(), 0)->valueForKey("viewed").toBool());
    EXPECT_EQ(controller->releaseDetailController()->releaseInfo()->identifier(), 100);
    EXPECT_EQ(saves(), before); // the mark waits for the next save
    // The mark is taken back by hand so that a second marking would show. Release 100 is still the
    // one in the pane when its row is selected again, so it is not shown anew and the mark stays
    // off.
    rowAt(releases(), 0)->setValue(false, "viewed");
    releases()->clearSelection();
    releases()->setSelectionIndex(0);
    EXPECT_FALSE(rowAt(releases(), 0)->valueForKey("viewed").toBool());
    // A different release does get through, which shows that the check above is about the same
    // release and not about a pane that has stopped following the selection.
    releases()->setSelectionIndex(1);
    EXPECT_EQ(controller->releaseDetailController()->releaseInfo()->identifier(), 101);
}

TEST_F(OfInterestListsTest, PlayingATrackOfAChartAndItsReleaseMarksBothWithOneSave)
{
    addRelease(5, now);
    addChart(6, now);
    // Chart 7 is not the playing track's chart and serves as the control: it must stay unplayed.
    addChart(7, now);
    commit();
    const int before = saves();
    auto track = std::make_shared<ZVTrack>();
    track->setReleaseInfo(release(5, 0, 0, {}));
    const ZVChartPtr chart = storeObject<ZVChart>(6); // the track holds its chart weakly
    track->setChart(chart);
    // The notification below is posted without an object, so the controller has to get the track
    // from the application. The track must be in place before the post.
    testApp.playing = track;
    zv::NotificationCenter::defaultCenter().post(playbackDidStartNotification, nullptr);
    // Release and chart are both marked, yet the store is saved once for the two.
    EXPECT_EQ(saves(), before + 1);
    // Read through a context of its own, so the marks are seen as saved and not as the main
    // context holds them.
    zv::ManagedObjectContext fresh(store.stack->persistentStoreCoordinator());
    const auto played = [&](const char *entity, qint64 identifier) {
        for (const auto &o : ZVExtensions::fetchAllForEntity(fresh, QString::fromLatin1(entity)))
            if (o->valueForKey("identifier").toLongLong() == identifier)
                return o->valueForKey("played").toBool();
        return false;
    };
    EXPECT_TRUE(played("ReleaseOfInterest", 5));
    EXPECT_TRUE(played("ChartOfInterest", 6));
    EXPECT_FALSE(played("ChartOfInterest", 7));
    // A track of nothing of interest saves nothing.
    track->setReleaseInfo(release(99, 0, 0, {}));
    track->setChart(nullptr);
    zv::NotificationCenter::defaultCenter().post(playbackDidStopNotification, nullptr);
    EXPECT_EQ(saves(), before + 1);
}

TEST_F(OfInterestListsTest, MarkAllUnderAFilterMarksOnlyTheShownRows)
{
    addReleases(10); // "Gold" at 1, 4 and 7
    controller->releasesFilterController()->searchField()->setText(QStringLiteral("gOLD"));
    ASSERT_EQ(arranged(releases()), (QList<qint64>{101, 104, 107}));
    controller->markAllReleasesOfInterestAsViewed();
    // Mark All saves by itself; nothing may be left pending in the main context.
    EXPECT_FALSE(store.main().hasChanges());
    // Ten rows less the three shown ones. The count goes over the whole store, so it includes the
    // rows that the filter hides.
    EXPECT_EQ(controller->countUsingTemplate(QStringLiteral("unviewedReleasesOfInterest")), 7);
    controller->releasesFilterController()->resetFilters();
    ASSERT_EQ(releases()->arrangedCount(), 10);
    // The filter is off again, so position i is release 100 + i and the marked ones are those
    // named "Gold": 1, 4 and 7.
    for (qsizetype i = 0; i < 10; ++i)
        EXPECT_EQ(rowAt(releases(), i)->valueForKey("viewed").toBool(), i % 3 == 1) << i;
}

TEST_F(OfInterestListsTest, TheCurrentTrackIsSelectedWhenListedElseHandedToTheApplication)
{
    addReleases(3);
    showReleases();
    ApplicationDelegate application;
    // The chain is given the address of a local object, so it has to be cleared at the end of the
    // test. Keep the checks in between to EXPECT, which does not return early.
    zv::ResponderChain::setApplicationDelegate(&application);
    auto track = std::make_shared<ZVTrack>();
    track->setReleaseInfo(release(102, 0, 0, {}));
    testApp.playing = track;
    EXPECT_TRUE(controller->containsItem(track));
    controller->showDetailsOfCurrentPlayingTrack(nullptr);
    // Release 102 is at position 2. The controller selects it itself, so the application hears
    // nothing.
    EXPECT_EQ(releases()->selectionIndexes(), QList<qsizetype>{2});
    EXPECT_EQ(application.received, 0);

    // 555 is not in the list, so the same command now travels on to the application's delegate.
    track->setReleaseInfo(release(555, 0, 0, {}));
    EXPECT_FALSE(controller->containsItem(track));
    controller->showDetailsOfCurrentPlayingTrack(nullptr);
    EXPECT_EQ(application.received, 1);
    // Must run before the delegate goes out of scope, or later tests would send actions to a
    // destroyed object.
    zv::ResponderChain::setApplicationDelegate(nullptr);
}

TEST_F(OfInterestListsTest, SavedSelectionsComeBackAndAPurgedOneLeavesTheListUnselected)
{
    addReleases(3);
    addChart(1, now);
    commit();
    // Position 1 is release 101. No chart is selected, so that key must remain unset.
    releases()->setSelectionIndex(1);
    controller->applicationWillTerminate();
    auto &defaults = zv::UserDefaults::standard();
    EXPECT_EQ(defaults.integerForKey(ZVOfInterestController::kSelectedReleaseKey), 101);
    EXPECT_FALSE(defaults.hasUserValueForKey(ZVOfInterestController::kSelectedChartKey));
    releases()->clearSelection();
    controller->loadSelection();
    EXPECT_EQ(releases()->selectionIndexes(), QList<qsizetype>{1});
    // Without a stored chart the first row is chosen.
    EXPECT_EQ(controller->chartsOfInterestController()->selectionIndexes(), QList<qsizetype>{0});
    // An identifier that is stored but no longer in the list leaves the list unselected. That
    // differs from the chart above, where no identifier was stored and the first row was taken.
    defaults.setInteger(999, ZVOfInterestController::kSelectedReleaseKey);
    releases()->clearSelection();
    controller->loadSelection();
    EXPECT_TRUE(releases()->selectionIndexes().isEmpty());
}

TEST_F(OfInterestListsTest, APurgeOfTheRowsShownInThePanesEmptiesThePanes)
{
    // Release 11 and chart 1 are two days old, 12 and 2 new; a purge keeps a day. Each has
    // its tracks, so that its pane shows it without asking the store.
    for (qint64 id : {11, 12}) {
        auto object = release(id, 0, 0, {});
        object->setName(QStringLiteral("Release %1").arg(id));
        object->setTracks({storeObject<ZVTrack>(id * 10, QStringLiteral("Track %1").arg(id))});
        addRelease(id, id == 11 ? now.addDays(-2) : now.addSecs(-60), false, false, object);
    }
    for (qint64 id : {1, 2}) {
        auto chart = storeObject<ZVChart>(id, QStringLiteral("Chart %1").arg(id));
        chart->setTracks({storeObject<ZVTrack>(id * 10 + 1, QStringLiteral("Track %1").arg(id))});
        addChart(id, id == 1 ? now.addDays(-2) : now.addSecs(-60))
            ->setValue(zvObjectVariant(chart), "object");
    }
    commit();
    zv::UserDefaults::standard().setInteger(0, ZVOfInterestController::kRemoveIntervalKey);
    showReleases();
    const QList<ZVView *> views{controller->releasesOfInterestView(),
                                controller->chartsOfInterestView()};
    QWidget window;
    // The views go back to the controller, which deletes them, however the test ends.
    const std::shared_ptr<void> giveBack(nullptr, [&views](void *) {
        for (ZVView *view : views)
            view->setParent(nullptr);
    });
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    for (ZVView *view : views)
        layout->addWidget(view);
    window.resize(1100, 1000);
    window.show();
    // The clicks below are aimed at row positions, which need a window that is on screen and laid
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Screen
    {
        ZVTableView *table;
        ZVItemDetailController *pane;
        qsizetype oldRow; // newest first: the old row is the second
    } screens[] = {
        {controller->releasesOfInterestTableView(), controller->releaseDetailController(), 1},
        {controller->chartsOfInterestTableView(), controller->chartDetailController(), 1},
    };
    // The user looks at the old rows (the list was shown before the purge at start ran).
    for (const Screen &screen : screens) {
        SCOPED_TRACE(screen.table == screens[0].table ? "releases" : "charts");
        // A real click in the middle of the old row's cell in column 2, so that selection and pane
        // follow the path a user takes.
        QTest::mouseClick(screen.table->viewport(), Qt::LeftButton, {},
                          screen.table->visualRect(screen.table->model()->index(int(screen.oldRow), 2))
                              .center());
        // The pane need not be there right after the click. Waiting for it makes sure that the
        // purge has something to empty, as a pane that was never shown would pass the last check
        // for nothing.
        ZV_WAIT_UNTIL(screen.pane->containerView()->isVisibleTo(&window));
    }
    ASSERT_EQ(controller->releaseDetailController()->releaseInfo()->identifier(), 11);
    ASSERT_EQ(controller->chartDetailController()->chart()->identifier(), 1);

    // Removes release 11 and chart 1, the rows selected in the two tables, while 12 and 2 stay. An
    // empty pane is expected although the lists still have rows.
    controller->purgeItems();
    EXPECT_EQ(arranged(releases()), QList<qint64>{12});
    EXPECT_EQ(arranged(controller->chartsOfInterestController()), QList<qint64>{2});
    for (const Screen &screen : screens)
        EXPECT_FALSE(screen.pane->containerView()->isVisibleTo(&window))
            << "no pane for a row the purge deleted";
}

// --- filter side bar

class OfInterestFilterTest : public OfInterestListsTest
{
protected:
    // Every heading open, whatever an earlier test closed.
    OfInterestFilterTest()
    {
        zv::UserDefaults::standard().removeObjectForKey(
            ZVOfInterestFilterController::expandedHeadingsDefaultsKey());
    }
    ZVOfInterestFilterController *filter() { return controller->releasesFilterController(); }
    // The artist 1 of interest, linked to the releases 11 and 12; release 13 not linked.
    ManagedObjectPtr linkArtist()
    {
        // The entry is tied to the rows by its "releases" relationship and not by the performers
        // inside the archived releases, which have identifiers of their own. Leaving 13 out of the
        // relationship is enough to keep it out of the artist's rows.
        auto artist = store.addEntry("PerformerOfInterest", 1);
        const struct
        {
            qint64 id;
            const char *name;
            // The word "night" is in the names of 11 and 13 and in the label of 12. A search for
            // it under the artist finds 11 by name and 12 by label, while 13 stays out because of
            // the artist alone.
            const char *label;
        } rows[] = {{11, "Night Drive", "Polar"}, {12, "Morning", "Nightfall Audio"},
                    {13, "Night Moves", "Polar"}};
        for (const auto &r : rows) {
            // Release 12's artist is the only name with "Kid" in it.
            auto object = release(
                r.id, 0, 0, {storeObject<ZVPerformer>(70 + r.id, r.id == 12 ? QStringLiteral("Ada Kid") : QStringLiteral("Ada"))});
            object->setName(QString::fromLatin1(r.name));
            object->setLabel(storeObject<ZVLabel>(50, QString::fromLatin1(r.label)));
            auto row = addRelease(r.id, now.addSecs(-r.id), false, false, object);
            if (r.id != 13)
                artist->addObject(row, "releases");
        }
        commit();
        return artist;
    }
    // The outline has two levels: headings are the top rows and their entries the rows beneath.
    // Index (0, 0) is the first artist. Indexes must be fetched anew after the outline is
    // reloaded.
    QModelIndex entryIndex(int heading, int row)
    {
        auto *model = qobject_cast<QStandardItemModel *>(filter()->categoryOutlineView()->model());
        return model->index(row, 0, model->index(heading, 0));
    }
    // Selects through the selection model without a mouse event, so it works on a side bar that is
    // not on screen. Tests that need the real mouse path click on the viewport instead.
    void click(const QModelIndex &index)
    {
        filter()->categoryOutlineView()->selectionModel()->select(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

TEST_F(OfInterestFilterTest, AnEntryShowsItsRowsAndAWordNarrowsThemInAnyCase)
{
    linkArtist();
    ASSERT_EQ(filter()->performersController()->arrangedCount(), 1);
    click(entryIndex(0, 0));
    EXPECT_EQ(arranged(releases()), (QList<qint64>{11, 12}));
    // The label's name matches too; the text is matched as it stands, in any case.
    filter()->searchField()->setText(QStringLiteral("NIGHT"));
    EXPECT_EQ(arranged(releases()), (QList<qint64>{11, 12}));
    filter()->searchField()->setText(QStringLiteral("drive"));
    EXPECT_EQ(arranged(releases()), QList<qint64>{11});
    filter()->searchField()->setText(QStringLiteral("kID"));
    EXPECT_EQ(arranged(releases()), QList<qint64>{12}) << "a performer's name";
    // A percent sign is in none of the names, so nothing may be found; if it were taken as a
    // wildcard, both rows would show.
    filter()->searchField()->setText(QStringLiteral("%"));
    EXPECT_TRUE(arranged(releases()).isEmpty());

    // A heading takes no selection; deselecting keeps the filter; Reset clears it.
    filter()->searchField()->setText(QString());
    click(entryIndex(0, 0));
    // Index (1, 0) at the top level is a heading, not an entry. The artist's filter must survive
    // this as well as the cleared selection after it.
    click(filter()->categoryOutlineView()->model()->index(1, 0));
    EXPECT_EQ(arranged(releases()), (QList<qint64>{11, 12}));
    filter()->categoryOutlineView()->clearSelection();
    EXPECT_EQ(arranged(releases()), (QList<qint64>{11, 12}));
    filter()->resetFilters();
    EXPECT_EQ(arranged(releases()), (QList<qint64>{11, 12, 13}));
}

TEST_F(OfInterestFilterTest, ANewLinkGrowsTheBadgeAndKeepsTheSelection)
{
    const ManagedObjectPtr artist = linkArtist();
    click(entryIndex(0, 0));
    // The artist starts with releases 11 and 12.
    EXPECT_EQ(ZVOfInterestFilterController::counterValue(artist, 0), 2);
    auto row = addRelease(14, now);
    artist->addObject(row, "releases");
    commit();
    EXPECT_EQ(ZVOfInterestFilterController::counterValue(filter()->selectedEntry(), 0), 3);
    EXPECT_EQ(filter()->selectedEntry(), artist);
    // Release 14 is dated now and the others some seconds earlier, so it comes first. It shows up
    // without another click, because the artist's filter is still in force after the commit.
    EXPECT_EQ(arranged(releases()), (QList<qint64>{14, 11, 12}));
}

TEST_F(OfInterestFilterTest, TheCollapseButtonResetsTheFilterAndTheStateIsKept)
{
    linkArtist();
    showReleases();
    click(entryIndex(0, 0));
    // Both kinds of filter are on, the artist and the word, so that the reset has each of them to
    // clear.
    filter()->searchField()->setText(QStringLiteral("drive"));
    ASSERT_EQ(arranged(releases()), QList<qint64>{11});
    ZVSplitView *split = controller->releasesOfInterestFilterSplitView();
    ASSERT_FALSE(split->isCollapsibleSubviewCollapsed());

    controller->releasesOfInterestFilterCollapseButton()->click();
    EXPECT_TRUE(split->isCollapsibleSubviewCollapsed());
    // A filter left on behind a closed side bar would hide rows with nothing on screen to say why,
    // so all three releases must be back.
    EXPECT_EQ(arranged(releases()), (QList<qint64>{11, 12, 13})) << "reset first";
    EXPECT_TRUE(filter()->searchField()->text().isEmpty());
    EXPECT_FALSE(filter()->selectedEntry());
    EXPECT_TRUE(zv::UserDefaults::standard().boolForKey(ZVOfInterestController::kFilterHiddenKey));

    // The filter command opens a collapsed side bar and leaves an open one as it is.
    controller->filter(nullptr);
    EXPECT_FALSE(split->isCollapsibleSubviewCollapsed());
    EXPECT_FALSE(zv::UserDefaults::standard().boolForKey(ZVOfInterestController::kFilterHiddenKey));
    // The second call checks that the command opens and does not toggle.
    controller->filter(nullptr);
    EXPECT_FALSE(split->isCollapsibleSubviewCollapsed());
}

// Clicked as the user does on the side bar on screen: a heading closes and opens (taking no
// selection and leaving the filter alone), an entry still filters, and the open headings
// come back in the next side bar.
TEST_F(OfInterestFilterTest, AClickOnAHeadingClosesAndOpensItAndTheNextSideBarKeepsThat)
{
    linkArtist();
    // Gives the labels heading an entry, so that closing it has something to hide.
    store.addEntry("LabelOfInterest", 50)->addObject(addRelease(15, now), "releases");
    commit();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(filter()->view());
    window.resize(220, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ZVOutlineView *outline = filter()->categoryOutlineView();
    const QModelIndex artists = outline->model()->index(0, 0);
    const QModelIndex labels = outline->model()->index(1, 0);
    ASSERT_TRUE(outline->isExpanded(artists));
    ASSERT_TRUE(outline->isExpanded(labels));
    // Sends the click to the viewport, where the rows are drawn; visualRect gives positions in the
    // viewport's coordinates.
    const auto clickRow = [outline](const QModelIndex &index) {
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                          outline->visualRect(index).center());
    };

    clickRow(entryIndex(0, 0));
    EXPECT_EQ(arranged(releases()), (QList<qint64>{11, 12}));
    clickRow(labels);
    EXPECT_FALSE(outline->isExpanded(labels));
    EXPECT_FALSE(outline->visualRect(entryIndex(1, 0)).isValid()) << "its entries are hidden";
    EXPECT_TRUE(outline->isExpanded(artists));
    // Closing the labels heading must leave the chosen artist as the selected entry, not just keep
    // the rows.
    EXPECT_EQ(filter()->selectedEntry(), rowAt(filter()->performersController(), 0));
    EXPECT_EQ(arranged(releases()), (QList<qint64>{11, 12}));
    clickRow(artists);
    EXPECT_FALSE(outline->isExpanded(artists));
    clickRow(artists);
    EXPECT_TRUE(outline->isExpanded(artists));
    // Leaves the artists heading closed on purpose: together with labels, two closed headings go
    // into the reload and into the next side bar.
    clickRow(artists);
    ASSERT_FALSE(outline->isExpanded(artists));

    // A robot's change reloads the outline: the closed headings stay closed.
    store.addEntry("GenreOfInterest", 60)->addObject(addRelease(16, now), "releases");
    commit();
    // The indexes are asked for again, since those taken before the commit belong to the outline
    // as it was before the reload. The new genres heading is third and starts open.
    EXPECT_FALSE(outline->isExpanded(outline->model()->index(0, 0)));
    EXPECT_FALSE(outline->isExpanded(outline->model()->index(1, 0)));
    EXPECT_TRUE(outline->isExpanded(outline->model()->index(2, 0)));

    // A second side bar on the same context shares nothing with the first but the store and the
    // defaults, so the closed headings can come back by way of the defaults alone.
    ZVOfInterestFilterController next;
    next.setContext(&store.main());
    next.reloadData();
    ZVOutlineView *nextOutline = next.categoryOutlineView();
    ASSERT_EQ(nextOutline->model()->rowCount(), 3);
    EXPECT_FALSE(nextOutline->isExpanded(nextOutline->model()->index(0, 0)));
    EXPECT_FALSE(nextOutline->isExpanded(nextOutline->model()->index(1, 0)));
    EXPECT_TRUE(nextOutline->isExpanded(nextOutline->model()->index(2, 0)));
    layout->removeWidget(filter()->view());
    // Taking the view out of the layout does not change its parent. Without this the window would
    // delete a view that belongs to the controller.
    filter()->view()->setParent(nullptr);
}

// Clicked on screen: a release shown in the pane, then an artist whose releases leave it out.
// The pane empties rather than go on showing a release the list hides; Reset selects its row
// again and shows it.
TEST_F(OfInterestFilterTest, AReleaseTheFilterHidesLeavesThePaneAndResetShowsItAgain)
{
    auto artist = store.addEntry("PerformerOfInterest", 1);
    for (qint64 id : {11, 12, 13}) {
        auto object = release(id, 0, 0, {storeObject<ZVPerformer>(71, QStringLiteral("Ada"))});
        object->setName(QStringLiteral("Release %1").arg(id));
        object->setTracks({storeObject<ZVTrack>(id * 10, QStringLiteral("Track %1").arg(id))});
        auto row = addRelease(id, now.addSecs(-id), false, false, object);
        // Release 13 is not linked to the artist, so choosing the artist hides the very release
        // the pane will be showing.
        if (id != 13)
            artist->addObject(row, "releases");
    }
    commit();
    showReleases();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->releasesOfInterestView());
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ZVTableView *table = controller->releasesOfInterestTableView();
    QWidget *pane = controller->releaseDetailController()->containerView();
    const auto clickAt = [](QWidget *widget, const QPoint &point) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, point);
    };

    ASSERT_EQ(arranged(releases()), (QList<qint64>{11, 12, 13}));
    // Row 2 is release 13, the oldest of the three.
    clickAt(table->viewport(), table->visualRect(table->model()->index(2, 2)).center());
    ASSERT_EQ(controller->releaseDetailController()->releaseInfo()->identifier(), 13);
    ZV_WAIT_UNTIL(pane->isVisibleTo(&window));

    ZVOutlineView *outline = filter()->categoryOutlineView();
    clickAt(outline->viewport(), outline->visualRect(entryIndex(0, 0)).center());
    EXPECT_EQ(arranged(releases()), (QList<qint64>{11, 12}));
    // Checked without waiting: the pane must be gone as soon as the filter has been applied.
    EXPECT_FALSE(pane->isVisibleTo(&window)) << "no pane for a release the list hides";

    clickAt(filter()->resetButton(), filter()->resetButton()->rect().center());
    EXPECT_EQ(arranged(releases()), (QList<qint64>{11, 12, 13}));
    // The selection returns to position 2, where 13 lies once all rows are shown, although nobody
    // clicked the row again.
    ASSERT_EQ(releases()->selectionIndexes(), QList<qsizetype>{2});
    EXPECT_EQ(controller->releaseDetailController()->releaseInfo()->identifier(), 13);
    EXPECT_TRUE(pane->isVisibleTo(&window));
    layout->removeWidget(controller->releasesOfInterestView());
    // The view goes back to the controller before the window is destroyed, as the window would
    // otherwise delete it as its child.
    controller->releasesOfInterestView()->setParent(nullptr);
}

TEST_F(OfInterestFilterTest, TheBadgeWritesThousandsTheLocaleWay)
{
    const QString text = ZVOfInterestFilterCell::counterText(1234);
    EXPECT_EQ(text, QLocale().toString(1234));
    // Needs a locale that separates thousands in four-digit numbers; under one that does not, this
    // line fails although the text is right.
    EXPECT_TRUE(text.contains(QLocale().groupSeparator()));
    const QFontMetricsF metrics(ZVOfInterestFilterCell::counterFont());
    // The badge is 14 high in a row of 17 and ends 3 before the row's right edge, 180 - 3 = 177.
    // It grows to the left with the text.
    const QRectF badge = ZVOfInterestFilterCell::counterRectForFrame(
        QRectF(0, 0, 180, 17), QSizeF(metrics.horizontalAdvance(text), metrics.height()));
    EXPECT_GT(badge.width(), 22.0);
    EXPECT_EQ(badge.height(), 14.0);
    EXPECT_DOUBLE_EQ(badge.right(), 177.0);
    // A text 5 wide would make a very narrow badge, so the width stops at the minimum of 22. The
    // wider text above has to go beyond it.
    const QRectF small = ZVOfInterestFilterCell::counterRectForFrame(QRectF(0, 0, 180, 17),
                                                                     QSizeF(5, 10));
    EXPECT_DOUBLE_EQ(small.width(), 22.0);
}

} // namespace
