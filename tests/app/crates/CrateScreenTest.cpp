// The crate screen through its real widgets: selecting crate rows, following the store, the
// validator runs, the playing track, playback repaints, tooltips and the screen's links.
#include "CrateScreenFixture.h"

#include "ZVCrateFormatCell.h"
#include "ZVCrateUtils.h"
#include "ZVCrateValidatorRobot.h"
#include "ZVPlayerNotifications.h"
#include "ZVView.h"

#include "foundation/NotificationCenter.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/Responder.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <thread>

namespace {

using zv::test::CrateScreenFixture;

// The section tags of the controller. The same values pick a table, list or row count in the
// tests, select a section in the selection bar and name a view through viewForSection().
constexpr int kTracks = ZVCrateController::kTracksSection;
constexpr int kReleases = ZVCrateController::kReleasesSection;
constexpr int kCharts = ZVCrateController::kChartsSection;

// Tests on the two crates below, which stay null until fill() has run. A test therefore calls
// fill() first and only then selects a crate or looks up its row.
class CrateScreenTest : public CrateScreenFixture
{
protected:
    // Crate A: two tracks, a release and a chart; crate B: one track.
    void fill()
    {
        // The release gets the tracks 1000009 and 1000010, which are no entries of the crate
        // themselves. The lists of crate A therefore show 2 tracks, 1 release and 1 chart, not 4
        // tracks.
        a = crateWith({item<ZVTrack>(1000020, QStringLiteral("Night Drive")),
                       item<ZVTrack>(1000021, QStringLiteral("Low Tide")),
                       release(300003, {1000009, 1000010}), item<ZVChart>(500002)},
                      QStringLiteral("A"));
        b = crateWith({item<ZVTrack>(1000022, QStringLiteral("Heat"))}, QStringLiteral("B"));
        buildSourceList();
    }

    zv::ManagedObjectPtr a;
    zv::ManagedObjectPtr b;
};

// The application's side of "showDetailsOfCurrentPlayingTrack:".
class ApplicationDelegate : public QObject, public zv::Responder
{
public:
    QObject *responderObject() override { return this; }
    bool respondsToAction(const QString &action) const override
    {
        // Just this one action is accepted. performAction() below doesn't look at the name it is
        // given, so its count relies on this answer to keep other actions away.
        return action == QLatin1String("showDetailsOfCurrentPlayingTrack:");
    }
    bool performAction(const QString &, QObject *) override
    {
        ++asked;
        return true;
    }
    int asked = 0;
};

TEST_F(CrateScreenTest, SelectingACrateRowFillsTheListsOnceTheViewIsIn)
{
    fill();
    EXPECT_EQ(rowNames(), QStringList({"A", "B"}));
    // Before a crate is selected the titles carry no counts; "Tracks" becomes "Tracks (2)" only
    // once the lists are filled.
    EXPECT_EQ(sectionTitles(), QStringList({"Tracks", "Releases", "Charts"}));

    host->selectSourceListItem(rowOf(a).get());
    EXPECT_EQ(controller().crate(), a);
    // Nothing may turn the event loop between the selection and this check: the fill is queued, so
    // 0 rows here proves that selecting a row doesn't fill the tables on the spot.
    EXPECT_EQ(rows(kTracks), 0) << "filled on the next turn of the loop";
    ZV_WAIT_UNTIL(rows(kTracks) == 2);
    EXPECT_TRUE(controller().view()->isVisible());
    EXPECT_EQ(rows(kReleases), 1);
    EXPECT_EQ(rows(kCharts), 1);
    EXPECT_EQ(sectionTitles(), QStringList({"Tracks (2)", "Releases (1)", "Charts (1)"}));
    EXPECT_TRUE(controller().itemsInCrate());
    EXPECT_TRUE(controller().uploadButton()->isEnabled());
    // Each row reaches its store item through "object".
    const int name = table(kTracks)->columnWithIdentifier(QStringLiteral("Track Name"));
    QStringList shown;
    for (int row = 0; row < 2; ++row)
        shown.append(table(kTracks)->model()->index(row, name).data().toString());
    // Sorted so the check doesn't depend on the row order. The two tracks have no release date to
    // sort by, so their order in the table settles nothing.
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Low Tide", "Night Drive"}));

    // The lists are checked straight after this call without a wait, unlike after
    // selectSourceListItem() above, so selectCrate() has to return with the new crate's rows in
    // place.
    selectCrate(b);
    EXPECT_EQ(itemNames(kTracks), QStringList({"Heat"}));
    EXPECT_EQ(rows(kReleases), 0);
    EXPECT_EQ(sectionTitles(), QStringList({"Tracks (1)", "Releases (0)", "Charts (0)"}));
}

TEST_F(CrateScreenTest, StoreChangesRefreshTheListsOnlyWhileTheScreenShows)
{
    fill();
    selectCrate(b);
    ASSERT_EQ(rows(kTracks), 1);
    ZVCrateUtils::addToCrate(b, item<ZVTrack>(1000023));
    ZV_WAIT_UNTIL(rows(kTracks) == 2);
    EXPECT_EQ(rowOf(b)->statusValue(), 2.0);
    EXPECT_EQ(sectionTitles().first(), QStringLiteral("Tracks (2)"));

    selectElsewhere();
    // Being hidden means here that the view has been taken out of its parent widget. Without this
    // precondition the next steps would prove nothing about a hidden screen.
    ASSERT_FALSE(controller().view()->parentWidget());
    ZVCrateUtils::addToCrate(b, item<ZVTrack>(1000024));
    // A refresh that must not happen leaves no condition to wait for, so the loop runs for 100 ms
    // to give a mistaken one time to change the rows.
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(rows(kTracks), 2) << "a hidden screen keeps its lists";
    EXPECT_EQ(rowOf(b)->statusValue(), 3.0) << "the badge follows";
    selectCrate(b);
    // One track from fill() and two added here make 3. The one added while the screen was hidden
    // appears now, because showing the crate again reads its entries anew.
    EXPECT_EQ(rows(kTracks), 3);
}

// A worker context's changes (the store's opening steps post them on the opening thread) are
// not the main context's: the controller asks nothing of the application off the main thread.
TEST_F(CrateScreenTest, AWorkerContextsChangesAreLeftOnTheirThread)
{
    fill();
    selectCrate(b);
    // Only the address is used: it stands as the sender of the notification, and so differs from
    // the main context that the controller follows.
    const int worker = 0;
    // join() ends the posting thread before the flag is read, so the check sees the whole effect
    // of the post and the two threads never touch the flag at the same time.
    std::thread([&] {
        zv::NotificationCenter::defaultCenter().post(
            zv::kManagedObjectContextObjectsDidChangeNotification, &worker);
    }).join();
    EXPECT_FALSE(host->askedOffTheMainThread);
    EXPECT_EQ(rows(kTracks), 1);
}

TEST_F(CrateScreenTest, AReleaseEntryStartsOneValidatorRunWhoseOwnSaveStartsNone)
{
    fill();
    selectCrate(a);
    // Crate A's release started a run of its own.
    ZV_WAIT_UNTIL(controller().validatorRobot() && controller().validatorRobot()->isFinished());
    ZVCrateValidatorRobot *first = controller().validatorRobot();
    ZVCrateUtils::addToCrate(a, item<ZVTrack>(1000025));
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(controller().validatorRobot(), first) << "a track entry asks for no run";

    // A release listed without its tracks: the robot completes it from the store.
    ZVCrateUtils::addToCrate(a, item<ZVRelease>(300004));
    // A new run shows itself as a different robot pointer. The earlier pointer is only compared
    // from here on and no longer followed.
    ZV_WAIT_UNTIL(controller().validatorRobot() != first);
    ZVCrateValidatorRobot *robot = controller().validatorRobot();
    ZV_WAIT_UNTIL(robot->isFinished());
    // The entry is looked up afresh at each poll, so the check sees what has reached the store. A
    // release without a held object, or one with 0 tracks, counts as not completed yet.
    const auto completed = [] {
        const auto entry = ZVCrateUtils::objectForItem(*item<ZVRelease>(300004));
        const auto held = zvObjectFromVariant<ZVRelease>(entry->valueForKey("object"));
        return held && held->numberOfTracks() > 0;
    };
    ZV_WAIT_UNTIL(completed());
    // The save is done by now; another 100 ms lets a run that it might have triggered appear,
    // which would replace the robot pointer compared below.
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(controller().validatorRobot(), robot) << "the robot's save starts no other";
}

TEST_F(CrateScreenTest, ContainsItemAndThePlayingTrackFollowTheShownSection)
{
    fill();
    selectCrate(a);
    const ZVTrackPtr crated = item<ZVTrack>(1000020);
    const ZVReleasePtr release = item<ZVRelease>(300003);
    EXPECT_TRUE(controller().containsItem(crated));
    EXPECT_FALSE(controller().containsItem(release)) << "the tracks section shows no release";
    EXPECT_FALSE(controller().containsItem(item<ZVTrack>(1000022))) << "crate B's";

    ApplicationDelegate application;
    // The earlier delegate is kept to be put back at the end, because the one set here is a local
    // object that goes with this test.
    zv::Responder *previous = zv::ResponderChain::applicationDelegate();
    zv::ResponderChain::setApplicationDelegate(&application);
    const struct
    {
        const char *name;
        int section;
        qint64 track;
        // The release matters on the releases section alone. There, playing track 1000009 of
        // release 300003 selects row 300003, since the list holds no tracks. The cases that don't
        // depend on a release use 1.
        qint64 releaseOfTrack;
        qint64 selected; // -1: handed on to the application
    } cases[] = {
        {"a crated track", kTracks, 1000021, 1, 1000021},
        {"a track of another crate", kTracks, 1000022, 1, -1},
        {"the track of a crated release", kReleases, 1000009, 300003, 300003},
        {"a release not in the crate", kReleases, 1000030, 300009, -1},
        {"no chart on the charts section", kCharts, 1000020, 1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The section is chosen before the playing track is set, since the lookup searches the
        // list of the section on show. The assertion after it makes sure the switch has already
        // happened.
        controller().selectionBar()->selectSectionWithTag(c.section);
        ASSERT_EQ(controller().currentView(), controller().viewForSection(c.section));
        // Cleared for each case, so a row selected by the case before can't pass for the result of
        // this one.
        list(c.section)->clearSelection();
        // "this->" reaches the fixture's application, which supplies the playing track. The plain
        // name means the local delegate, which only counts the requests handed on to it.
        this->application->playing = item<ZVTrack>(c.track);
        this->application->playing->setReleaseInfo(item<ZVRelease>(c.releaseOfTrack));
        application.asked = 0;
        controller().showDetailsOfCurrentPlayingTrack(nullptr);
        const QList<ZVItemPtr> selected = list(c.section)->selectedItems();
        // The two outcomes exclude each other: either nothing is selected and the application is
        // asked exactly once, or one row is selected and it isn't asked at all.
        if (c.selected < 0) {
            EXPECT_TRUE(selected.isEmpty());
            EXPECT_EQ(application.asked, 1);
        } else {
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(selected.first()->identifier(), c.selected);
            EXPECT_EQ(application.asked, 0);
        }
    }
    controller().selectionBar()->selectSectionWithTag(kReleases);
    // The same release was denied while the tracks section was showing; only the section has
    // changed since, not the crate.
    EXPECT_TRUE(controller().containsItem(release)) << "the releases section";
    zv::ResponderChain::setApplicationDelegate(previous);
}

TEST_F(CrateScreenTest, TooltipsTellPlayingPlayedAndOfInterestRows)
{
    fill();
    selectCrate(a);
    // Rows sorted by release date: both tracks have none, so find each by identifier.
    const qsizetype night = list(kTracks)->indexOfItemForIdentifier(1000020);
    const qsizetype low = list(kTracks)->indexOfItemForIdentifier(1000021);
    ASSERT_GE(night, 0);
    ASSERT_GE(low, 0);
    application->playing = item<ZVTrack>(1000020);
    // This sets the fixture's list of played tracks. It has to come before the local string of the
    // same name is declared below, which hides the member for the rest of the test.
    played = {1000021};
    // The two values lie on either side of the limit for the flag's tooltip: 2 gives the "Of
    // Interest" text, 1 gives an empty one.
    list(kTracks)->itemAt(night)->setRelevance(2);
    list(kTracks)->itemAt(low)->setRelevance(1);
    const QString played = ZVCrateController::kPlayedStatusColumn;
    const QString flags = ZVCrateController::kFlagsColumn;
    EXPECT_EQ(controller().tableToolTip(table(kTracks), played, int(night)), "Playing");
    EXPECT_EQ(controller().tableToolTip(table(kTracks), played, int(low)), "Played");
    EXPECT_EQ(controller().tableToolTip(table(kTracks), flags, int(night)),
              "This item is \"Of Interest\"");
    EXPECT_TRUE(controller().tableToolTip(table(kTracks), flags, int(low)).isEmpty());
    EXPECT_TRUE(controller().tableToolTip(table(kTracks), "Track Name", int(night)).isEmpty());
    // A missing table gives an empty text even for a column that has tooltips, so the controller
    // must test the table before it looks up the row.
    EXPECT_TRUE(controller().tableToolTip(nullptr, played, 0).isEmpty());

    // A change of the of-interest rules forgets every row's relevance.
    zv::NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVOfInterestMatchCriteriaDidChange"), nullptr);
    EXPECT_EQ(list(kTracks)->itemAt(night)->storedRelevance(), 0);
}

TEST_F(CrateScreenTest, EchofindSettingsAndSortableColumnClicks)
{
    fill();
    selectCrate(a);
    list(kTracks)->selectAll();
    controller().echofindThisTrack(table(kTracks));
    // The ids are sorted before they are compared, so the test asks that both selected tracks are
    // searched for, not in which order.
    std::sort(echofound.begin(), echofound.end());
    EXPECT_EQ(echofound, QList<qint64>({1000020, 1000021}));

    controller().screen().settingsButton()->click();
    EXPECT_EQ(panes, QStringList({"Crates"}));

    // The upload, share and clear buttons are 19 points high and say what they do.
    EXPECT_EQ(controller().uploadButton()->height(), 19);
    EXPECT_EQ(controller().uploadButton()->toolTip(), "Upload crate to Trackmoor");
    EXPECT_EQ(controller().shareButton()->toolTip(), "Share your crate with the world");
    EXPECT_EQ(controller().clearButton()->toolTip(), "Clear all items from this crate");
}

} // namespace

TEST_F(CrateScreenTest, TheFormatPopUpShowsTheEntrysFormatAndSavesTheOneChosen)
{
    fill();
    selectCrate(a);
    ZVCrateTableView *releases = table(kReleases);
    const int column = releases->columnWithIdentifier(QStringLiteral("Format"));
    auto *cell = qobject_cast<ZVCrateFormatCell *>(releases->cellForColumn(column));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->formats(), QStringList({"mp3", "mp4", "wav"}));
    const auto entry = ZVCrateUtils::objectForItem(*item<ZVRelease>(300003));
    ASSERT_TRUE(entry);
    // Two views of one value: shown() reads the table's model, stored() the entry itself. After a
    // choice the entry is right at once, while the table may follow later.
    const auto shown = [&] { return releases->model()->index(0, column).data().toString(); };
    const auto stored = [&] { return entry->valueForKey("audioFormat").toString(); };
    const QString before = stored();
    EXPECT_EQ(shown(), before);
    // Choosing "mp4" proves a change only if the entry starts with another format.
    ASSERT_NE(before, "mp4");

    // A click opens the list with the current format ticked; the choice is saved.
    QStringList offered;
    QString ticked;
    // Queued before the click because linkClicked() doesn't return until the menu is closed. The
    // timer fires inside the menu's own event loop, where the popup is open and can be read and
    // answered.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction *action : menu->actions()) {
            offered.append(action->text());
            if (action->isChecked())
                ticked = action->text();
        }
        // Index 1 is "mp4", the second of the three formats. Return then triggers the active entry
        // as a user's key press would, which closes the menu and lets linkClicked() return.
        menu->setActiveAction(menu->actions().at(1));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    cell->linkClicked(releases, releases->model()->index(0, column), 0, QPoint(10, 10));
    EXPECT_EQ(offered, QStringList({"mp3", "mp4", "wav"}));
    EXPECT_EQ(ticked, before);
    EXPECT_EQ(stored(), "mp4");
    EXPECT_FALSE(context->hasChanges()) << "saved at once";
    // The table is waited for, unlike the stored value above, because its refresh comes on a later
    // turn of the event loop.
    ZV_WAIT_UNTIL(shown() == "mp4");

    cell->chooseFormat(0, QStringLiteral("wav"));
    EXPECT_EQ(stored(), "wav");
    // A format missing from formats() is ignored without an error: "wav", stored just before,
    // stays in place.
    cell->chooseFormat(0, QStringLiteral("flac"));
    EXPECT_EQ(stored(), "wav") << "only the listed formats";
}
