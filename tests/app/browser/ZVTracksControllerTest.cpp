// The tracks list against the sample store's tracks and a real store file: selection,
// revealing the playing track, the buy cell, and marks redrawn as playback, crates and the
// of-interest rules change.
#include "ListsTestSupport.h"

#include "ZVItemState.h"
#include "ZVTableView.h"
#include "ZVTrackPriceReleasedCell.h"
#include "ZVTracksController.h"
#include "ZVView.h"
#include "ui/ArrayController.h"
#include "ZVSharedNotifications.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace lists_test;

namespace {

class TracksControllerTest : public ListsTest
{
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        release = fetchRelease(fixture("firstRelease"));
        ASSERT_TRUE(release);
        ASSERT_GE(release->tracks().size(), 3);
        window.resize(900, 300);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(list.view());
        window.show();
    }

    QRect columnRect(const QString &identifier) const
    {
        ZVTableView *table = list.tracksTableView();
        const int column = table->columnWithIdentifier(identifier);
        return QRect(table->columnViewportPosition(column), 0, table->columnWidth(column),
                     table->viewport()->height());
    }

    // What the list's table paints after the action, once the event loop has run.
    QRegion paintedAfter(const std::function<void()> &action)
    {
        zv::test::spinEventLoop(std::chrono::milliseconds(50));
        PaintRecorder recorder(list.tracksTableView()->viewport());
        action();
        zv::test::spinEventLoop(std::chrono::milliseconds(100));
        return recorder.painted;
    }

    ZVReleasePtr release;
    QWidget window;
    ZVTracksController list;
};

ZVTrackPtr copyOf(const ZVTrackPtr &track)
{
    auto other = std::make_shared<ZVTrack>();
    other->setIdentifier(track->identifier());
    return other;
}

TEST_F(TracksControllerTest, SelectsOnlyListedTracksAndShowsTheFirstRowAfterNewRows)
{
    const QList<ZVTrackPtr> tracks = release->tracks();
    list.setTracks(tracks.mid(0, 2));
    EXPECT_TRUE(list.selectTrack(copyOf(tracks.at(1)), false)) << "equal by identifier";
    EXPECT_EQ(list.tracksController()->selectionIndex(), 1);

    EXPECT_FALSE(list.selectTrack(tracks.at(2)));
    EXPECT_FALSE(list.selectTrack(nullptr));
    EXPECT_EQ(list.tracksController()->selectionIndex(), 1) << "an absent track changes nothing";

    // Many rows, scrolled down; new rows start at the top again.
    QList<ZVTrackPtr> many;
    for (int i = 0; i < 60; ++i)
        many.append(tracks.at(i % tracks.size())->copy());
    list.setTracks(many);
    zv::test::spinEventLoop(std::chrono::milliseconds(20));
    QScrollBar *bar = list.tracksTableView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    list.setTracks(many.mid(1));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(list.tracks().size(), 59);
}

TEST_F(TracksControllerTest, RevealingThePlayingTrack)
{
    ApplicationRecorder application;
    zv::ResponderChain::setApplicationDelegate(&application);
    const QList<ZVTrackPtr> tracks = release->tracks();
    list.setTracks(tracks.mid(0, 2));

    list.showDetailsOfCurrentPlayingTrack(nullptr);
    EXPECT_EQ(list.tracksController()->selectionIndex(), -1) << "no current track: nothing";
    EXPECT_TRUE(application.actions.isEmpty());

    testApp->playing = copyOf(tracks.at(1));
    list.showDetailsOfCurrentPlayingTrack(nullptr);
    EXPECT_EQ(list.tracksController()->selectionIndex(), 1);
    EXPECT_TRUE(application.actions.isEmpty());

    testApp->playing = tracks.at(2);
    list.showDetailsOfCurrentPlayingTrack(nullptr);
    EXPECT_EQ(application.actions, QStringList{"showDetailsOfCurrentPlayingTrack:"})
        << "an unlisted track is handed on";
}

TEST_F(TracksControllerTest, PlaybackRedrawsOnlyThePlayedColumnAndOnlyOnScreen)
{
    list.setTracks(release->tracks());
    const QRect played = columnRect(ZVTracksController::kPlayedStatusColumn);
    const QRegion painted = paintedAfter([] { post(playbackDidStartNotification); });
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_TRUE(QRegion(played).contains(painted.boundingRect())) << "only \"Played Status\"";

    // A list whose view is in no superview, though shown as a window of its own.
    ZVTracksController offScreen;
    offScreen.setTracks(release->tracks());
    offScreen.view()->resize(600, 200);
    offScreen.view()->show();
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    PaintRecorder recorder(offScreen.tracksTableView()->viewport());
    for (const zv::NotificationName name :
         {playbackDidStartNotification, playbackDidStopNotification, playbackDidFinishNotification})
        post(name);
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_TRUE(recorder.painted.isEmpty());
}

TEST_F(TracksControllerTest, ACriteriaChangeReevaluatesEveryRow)
{
    const QList<ZVTrackPtr> tracks = release->tracks();
    list.setTracks(tracks);
    for (const ZVTrackPtr &track : tracks)
        track->setStoredRelevance(2);
    const QRegion painted = paintedAfter([] { post(ZVOfInterestMatchCriteriaDidChange); });
    for (const ZVTrackPtr &track : tracks)
        EXPECT_EQ(track->storedRelevance(), 0) << track->identifier();
    EXPECT_TRUE(painted.contains(list.tracksTableView()->viewport()->rect().center()));
}

TEST_F(TracksControllerTest, TheBuyCellFollowsThePurchaseRules)
{
    const ZVReleasePtr restricted = fetchRelease(fixture("restrictedRelease"));
    ASSERT_TRUE(restricted);
    list.setTracks({release->tracks().first(), restricted->tracks().first()});
    ZVTableView *table = list.tracksTableView();
    const int buy = table->columnWithIdentifier(ZVTracksController::kBuyColumn);
    const QModelIndex open = table->model()->index(0, buy);
    const QModelIndex refused = table->model()->index(1, buy);
    EXPECT_TRUE(open.data(ZVTableView::CellEnabledRole).toBool());
    EXPECT_FALSE(open.data(Qt::ToolTipRole).isValid())
        << open.data(Qt::ToolTipRole).toString().toStdString();
    EXPECT_FALSE(refused.data(ZVTableView::CellEnabledRole).toBool());
    QString reason;
    ASSERT_FALSE(ZVItemState::canPurchase(*restricted->tracks().first(), &reason));
    EXPECT_EQ(refused.data(Qt::ToolTipRole).toString(), reason);

    list.buyTrack(0);
    list.buyTrack(5);
    ASSERT_EQ(defaultCrateItems.size(), 1);
    EXPECT_EQ(defaultCrateItems.first(), release->tracks().first());
}

TEST_F(TracksControllerTest, ATrackWithoutAPriceShowsNoAmount)
{
    auto priceless = std::make_shared<ZVTrack>();
    priceless->setIdentifier(9100001);
    priceless->setName(QStringLiteral("Unpriced"));
    priceless->setDateReleased(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    list.setTracks({release->tracks().first(), priceless});
    ZVTableView *table = list.tracksTableView();
    const int buy = table->columnWithIdentifier(ZVTracksController::kBuyColumn);
    const int released = table->columnWithIdentifier(ZVTracksController::kReleasedPriceColumn);
    auto *cell = dynamic_cast<ZVTrackPriceReleasedCell *>(table->cellForColumn(released));
    ASSERT_TRUE(cell);
    const QString priced = table->model()->index(0, buy).data().toString();
    EXPECT_TRUE(priced.contains(QRegularExpression(QStringLiteral("\\d\\.\\d\\d$"))))
        << priced.toStdString();
    EXPECT_EQ(cell->secondaryText(table->model()->index(0, released)), priced);
    // Neither the Buy button nor the Released / Price cell makes up an amount.
    EXPECT_EQ(table->model()->index(1, buy).data().toString(), QString());
    EXPECT_EQ(cell->secondaryText(table->model()->index(1, released)), QString());
    EXPECT_FALSE(cell->primaryText(table->model()->index(1, released)).isEmpty());
}

TEST_F(TracksControllerTest, CrateEntriesOfListedTracksRedrawTheTable)
{
    const QList<ZVTrackPtr> tracks = release->tracks();
    list.setTracks(tracks.mid(0, 2));
    const QPoint middle = list.tracksTableView()->viewport()->rect().center();

    zv::ManagedObjectPtr entry;
    EXPECT_TRUE(paintedAfter([&] {
                    entry = insertEntry(QStringLiteral("TrackInCrate"), copyOf(tracks.at(0)));
                }).contains(middle));
    EXPECT_TRUE(ZVItemState::isInCrate(*tracks.at(0)));

    zv::ManagedObjectPtr other;
    EXPECT_FALSE(paintedAfter([&] {
                     other = insertEntry(QStringLiteral("TrackInCrate"), tracks.at(2));
                 }).contains(middle))
        << "a track the list does not show";

    EXPECT_TRUE(paintedAfter([&] { removeEntry(entry); }).contains(middle));
    EXPECT_FALSE(ZVItemState::isInCrate(*tracks.at(0))) << "the tint goes with the entry";
    removeEntry(other);
}

} // namespace

TEST_F(TracksControllerTest, TheArtworkColumnShowsEachRowsCover)
{
    list.showReleaseImageColumn(true);
    const QList<ZVTrackPtr> tracks = release->tracks().mid(0, 3);
    for (const ZVTrackPtr &track : tracks)
        track->setSmallDisplayImage({});
    list.setTracks(tracks);

    // Drawing the column loads the release's small cover, which the rows then show.
    ASSERT_TRUE(zv::test::waitUntil([&] {
        return std::all_of(tracks.cbegin(), tracks.cend(), [](const ZVTrackPtr &track) {
            return track->smallDisplayImage().size() == QSize(32, 32);
        });
    })) << "no cover arrived";
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    ZVTableView *table = list.tracksTableView();
    const int column = table->columnWithIdentifier(ZVTracksController::kAlbumArtworkColumn);
    const QImage shown = table->grab().toImage();
    const QRect cell = table->visualRect(table->model()->index(0, column));
    const QPoint middle = table->viewport()->mapTo(table, cell.center());
    EXPECT_NE(shown.pixelColor(middle), table->palette().color(QPalette::Base))
        << "the cover is not drawn";
}
