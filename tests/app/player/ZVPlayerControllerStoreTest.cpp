/*
 * Runs the player controller against a local sample store and a GStreamer-backed player, from
 * content handed in to tracks that play. The fixture points the stored defaults at the store, then
 * wires a history, a player and a controller together. A test wraps tracks, releases or charts in
 * a content provider and passes it to the controller, which fetches missing details and fills its
 * playlist. Fetching can go on after the call returns, so tests wait for idle() before they
 * compare rows, logged requests and the current track. The store, defaults and cache are shared
 * between tests, so the containers have different numbers from test to test.
 */
#include "ZVCache.h"
#include "ZVChart.h"
#include "ZVKeyValue.h"
#include "ZVPlayer.h"
#include "ZVPlayerContentProvider.h"
#include "ZVPlayerController.h"
#include "ZVPlayerHistory.h"
#include "ZVPlaylist.h"
#include "ZVRelease.h"
#include "ZVRequestBuilder.h"
#include "ZVTableView.h"
#include "ZVTrack.h"

#include "foundation/UserDefaults.h"
#include "media/GstMovie.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The bases keep the three kinds of identifier apart: track 700 becomes 1000700, release 1 becomes
// 300001 and chart 1 becomes 500001.
constexpr qint64 kStoreTestTrackBase = 1000000;
constexpr qint64 kReleaseBase = 300000;
constexpr qint64 kChartBase = 500000;

zv::test::SampleStore &storeTestStore()
{
    return zv::test::SampleStore::shared();
}

// Gives the track a preview URL on the store, so it can play without a detail request: number 700
// gets /previews/1000700.mp3.
ZVTrackPtr storeTestTrack(qint64 number)
{
    auto t = std::make_shared<ZVTrack>();
    t->setIdentifier(kStoreTestTrackBase + number);
    t->setUrl(storeTestStore()
                  .url(QStringLiteral("/previews/%1.mp3").arg(kStoreTestTrackBase + number))
                  .toString());
    return t;
}

// Containers as a list row holds them before their details: an identifier and nothing else.
ZVReleasePtr storeTestRelease(qint64 number)
{
    auto r = std::make_shared<ZVRelease>();
    r->setIdentifier(kReleaseBase + number);
    return r;
}

ZVChartPtr chart(qint64 number)
{
    auto c = std::make_shared<ZVChart>();
    c->setIdentifier(kChartBase + number);
    return c;
}

// Builds the path that serves both as a switch on the store and as the expected entry in its
// request log. Release 1 gives /catalog/releases/detail/id/300001 and chart 1 gives
// /catalog/charts/detail/id/500001.
QString detailPath(const ZVItemPtr &item)
{
    const bool isChart = bool(std::dynamic_pointer_cast<ZVChart>(item));
    return QStringLiteral("/catalog/%1/detail/id/%2")
        .arg(isChart ? QStringLiteral("charts") : QStringLiteral("releases"))
        .arg(item->identifier());
}

QList<qint64> identifiers(const QList<ZVTrackPtr> &tracks)
{
    QList<qint64> ids;
    for (const ZVTrackPtr &t : tracks)
        ids.append(t->identifier());
    return ids;
}

class PlayerControllerStoreTest : public testing::Test
{
protected:
    // The defaults outlive a test, so the values that the tests rely on are written again before
    // each one. The volume steps further down, for example, leave the volume at 0.4.
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so nothing waits for answers
        // from a store that is not up.
        ASSERT_TRUE(storeTestStore().isRunning());
        storeTestStore().reset();
        zvInstallKeyPathAccessor();
        auto &defaults = zv::UserDefaults::standard();
        for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl"})
            defaults.setString(storeTestStore().baseUrl(), QString::fromLatin1(key));
        defaults.setString(storeTestStore().baseUrl(), QStringLiteral("mediaUrl"));
        ZVRequestBuilder::setStoreWebSiteAddress(storeTestStore().baseUrl());
        defaults.setBool(true, ZVPlayerController::kContinuousPlaybackKey);
        defaults.setDouble(5, ZVPlayerController::kScanningAmountKey);
        defaults.setDouble(0.8, ZVPlayer::kVolumeKey);
    }

    QList<ZVTrackPtr> rows() const
    {
        QList<ZVTrackPtr> tracks;
        for (const ZVPlaylistItemPtr &item : controller.playlist().items())
            tracks.append(item->track());
        return tracks;
    }

    // Both halves are needed: one covers the entry being served, the other the entries still
    // waiting behind it.
    bool idle() const
    {
        return !controller.isProcessingPendingItems() && controller.pendingItemCount() == 0;
    }

    // Keeps the order of the store's log but drops other traffic such as preview downloads, so
    // tests can compare the whole list exactly.
    QStringList detailRequests() const
    {
        QStringList paths;
        for (const auto &request : storeTestStore().requests()) {
            if (request.path.contains(QStringLiteral("/detail/")))
                paths.append(request.path);
        }
        return paths;
    }

    // The tracks the store answers for a container (read back from the shared cache).
    static QList<ZVTrackPtr> fetchedTracks(const ZVItemPtr &item)
    {
        ZVTrackContainerPtr held;
        if (std::dynamic_pointer_cast<ZVChart>(item))
            held = ZVCache::sharedInstance().objectForIdentifier<ZVChart>(item->identifier());
        else
            held = ZVCache::sharedInstance().objectForIdentifier<ZVRelease>(item->identifier());
        // A container that is not cached gives an empty list. Call this after the fetch has
        // finished, or the expected rows come out empty too.
        return held ? held->tracks() : QList<ZVTrackPtr>();
    }

    // Without a selection this takes the one-argument overload instead of passing on a variant
    // that holds a null item.
    static std::shared_ptr<ZVPlayerContentProvider> provider(const QList<ZVItemPtr> &items,
                                                             const ZVItemPtr &selecting = {})
    {
        QVariantList content;
        for (const ZVItemPtr &item : items)
            content.append(zvObjectVariant(item));
        return selecting ? ZVPlayerContentProvider::withContent(content, zvObjectVariant(selecting))
                         : ZVPlayerContentProvider::withContent(content);
    }

    // Declaration order matters: the player takes a pointer to the history and the controller a
    // reference to the player. They are built in this order and destroyed in reverse, so neither
    // outlives what it uses. The scratch folder keeps these plays out of the shared history file.
    ZVPlayerHistory history{QDir(zv::test::makeScratchFolder(QStringLiteral("controller")))
                                .filePath(ZVPlayerHistory::kFileName)};
    ZVPlayer player{[](const QUrl &url, zv::Error *error) -> std::unique_ptr<zv::Movie> {
                        return zv::GstMovie::open(url, error);
                    },
                    &history};
    ZVPlayerController controller{player};
};

// Plays a container, then a second object with the same identifier. The first play has to ask the
// store once, the second has to find the details by identifier in the shared cache.
TEST_F(PlayerControllerStoreTest, ACompleteContainerInTheCacheSendsNoRequest)
{
    const ZVItemPtr cases[] = {storeTestRelease(1), chart(1)};
    for (const ZVItemPtr &item : cases) {
        SCOPED_TRACE(detailPath(item).toStdString());
        // The log has to start empty for each case, because the check below expects exactly one
        // detail request.
        storeTestStore().reset();
        controller.playContentFromProvider(provider({item}));
        ZV_WAIT_UNTIL(idle());
        const QList<ZVTrackPtr> tracks = fetchedTracks(item);
        ASSERT_FALSE(tracks.isEmpty());
        EXPECT_EQ(detailRequests(), QStringList{detailPath(item)});

        // Another row object of the same container: its details come from the cache.
        storeTestStore().clearRequests();
        const ZVItemPtr again = std::dynamic_pointer_cast<ZVChart>(item)
                                    ? ZVItemPtr(chart(1))
                                    : ZVItemPtr(storeTestRelease(1));
        controller.playContentFromProvider(provider({again}));
        // Checked without waiting, because a cache hit must be complete by the time the call
        // returns.
        EXPECT_TRUE(idle()) << "served at once";
        EXPECT_TRUE(detailRequests().isEmpty());
        // Appended after the rows kept before the current one.
        EXPECT_EQ(identifiers(rows().mid(rows().size() - tracks.size())), identifiers(tracks));
        // This compares pointers, so the player must hold the very track object from the cached
        // container, not a copy with the same identifier.
        EXPECT_EQ(player.currentTrack(), tracks.first());
    }
}

// The first release is held back so that the second arrives while the first is still being
// fetched. Rows must follow the order of the calls, not the order in which answers could arrive.
TEST_F(PlayerControllerStoreTest, RequestsAreServedInArrivalOrder)
{
    const ZVReleasePtr first = storeTestRelease(2);
    const ZVReleasePtr second = storeTestRelease(3);
    zv::test::SampleStoreSwitch slow;
    slow.path = detailPath(first);
    slow.delay = 0.5;
    ASSERT_TRUE(storeTestStore().addSwitch(slow));

    controller.playContentFromProvider(provider({first}));
    // The request is under way as soon as the call returns, so the next call has to queue behind
    // it.
    EXPECT_TRUE(controller.isProcessingPendingItems());
    controller.playContentFromProvider(provider({second}));
    EXPECT_TRUE(rows().isEmpty()) << "the second waits for the first";
    ZV_WAIT_UNTIL(idle());

    // Read after the wait, since the cache holds the tracks of both releases only once their
    // details have arrived.
    const QList<ZVTrackPtr> expected = fetchedTracks(first) + fetchedTracks(second);
    EXPECT_EQ(identifiers(rows()), identifiers(expected));
    // Both releases stay in the list, but the later play call decides what is current: the first
    // track of the second release, not the first row.
    EXPECT_EQ(player.currentTrack()->identifier(), fetchedTracks(second).first()->identifier());
    EXPECT_EQ(controller.currentContent(), second);
}

// Covers two ways to get no tracks: an HTTP error, and a well-formed success answer with zero
// results. In both, the queue must move on to the entry behind the failing one.
TEST_F(PlayerControllerStoreTest, AFailedOrEmptyDetailAnswerServesTheNextEntry)
{
    zv::test::SampleStoreSwitch serverError;
    serverError.status = 500;
    zv::test::SampleStoreSwitch empty;
    empty.body = QByteArray("<response><msg type=\"success\"/><result count=\"0\"/></response>");
    empty.contentType = QStringLiteral("text/xml; charset=utf-8");
    const struct
    {
        const char *name;
        zv::test::SampleStoreSwitch sw;
        // Each case has its own release, 4 or 5, so the second case does not depend on anything
        // kept for the first.
        qint64 release;
    } cases[] = {{"500", serverError, 4}, {"no release", empty, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        storeTestStore().reset();
        const ZVReleasePtr failing = storeTestRelease(c.release);
        auto sw = c.sw;
        sw.path = detailPath(failing);
        ASSERT_TRUE(storeTestStore().addSwitch(sw));
        // The controller is shared by both cases, so rows from the first are still there in the
        // second. Taking the rows from this index on leaves just the new ones: index 0 in the
        // first case, 1 in the second.
        const qsizetype before = rows().size();
        const ZVTrackPtr next = storeTestTrack(c.release * 10);

        controller.playContentFromProvider(provider({failing}));
        controller.playContentFromProvider(provider({next}));
        ZV_WAIT_UNTIL(idle());
        EXPECT_EQ(identifiers(rows().mid(before)), QList<qint64>{next->identifier()});
        EXPECT_EQ(player.currentTrack(), next);
        // Exactly one entry, so the failed request is not repeated.
        EXPECT_EQ(detailRequests(), QStringList{detailPath(failing)});
    }
}

// Plays a mixed list of track, failing release, good release and track from start to end, with no
// clicks after the first call.
TEST_F(PlayerControllerStoreTest, ContinuousPlaybackRunsThroughTheListToItsEnd)
{
    zv::test::SampleStoreSwitch shortPreviews;
    // The wildcard covers all previews, the fetched release's included. Each one is played to its
    // end, so their length sets how long this test takes.
    shortPreviews.path = QStringLiteral("/previews/*");
    shortPreviews.extra.insert(QStringLiteral("shortPreview"), true);
    ASSERT_TRUE(storeTestStore().addSwitch(shortPreviews));
    const ZVReleasePtr failing = storeTestRelease(6);
    zv::test::SampleStoreSwitch failure;
    failure.path = detailPath(failing);
    failure.status = 500;
    ASSERT_TRUE(storeTestStore().addSwitch(failure));

    const ZVTrackPtr opening = storeTestTrack(700);
    const ZVReleasePtr fetched = storeTestRelease(7);
    const ZVTrackPtr closing = storeTestTrack(701);
    controller.playContentFromProvider(provider({opening, failing, fetched, closing}));
    ZV_WAIT_UNTIL(controller.playbackImageName() == QStringLiteral("PauseTemplate"));
    EXPECT_EQ(controller.applicationIconName(), QStringLiteral("ZarvelBlue"));

    // Every track plays in turn; the release whose details fail is passed over.
    ZV_WAIT_UNTIL_FOR(player.currentTrack() == closing && !player.isPlaying(), 60000);
    // The button image is waited for separately, so the test does not depend on it changing in the
    // same step as the player.
    ZV_WAIT_UNTIL(controller.playbackImageName() == QStringLiteral("PlayTemplate"));
    EXPECT_EQ(controller.applicationIconName(), QStringLiteral("Zarvel"));
    const QList<ZVTrackPtr> expected
        = QList<ZVTrackPtr>{opening} + fetchedTracks(fetched) + QList<ZVTrackPtr>{closing};
    EXPECT_EQ(identifiers(rows()), identifiers(expected));
    // Containers are asked for in list order and once each. The two plain tracks cause no detail
    // request.
    EXPECT_EQ(detailRequests(), (QStringList{detailPath(failing), detailPath(fetched)}));
    // Every row has been played; once the list ran out no row is playing.
    const QList<ZVPlaylistItemPtr> items = controller.playlist().items();
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(items.at(i)->state(), ZVPlaylistItem::Played) << i;
    // The playlist lets go of its current item at the end, although the player still has the
    // closing track as its current one.
    EXPECT_EQ(controller.playlist().currentItem(), nullptr);
    EXPECT_TRUE(history.hasItemBeenPlayed(closing));
    // The release was not played as such: playing its tracks marks it as played too.
    EXPECT_TRUE(history.hasItemBeenPlayed(fetched));
}

// Walks through forward, back, play/pause and volume with one controller. The steps build on each
// other, so their order matters.
TEST_F(PlayerControllerStoreTest, TransportActionsFollowThePlayer)
{
    const ZVTrackPtr first = storeTestTrack(800);
    const ZVTrackPtr second = storeTestTrack(801);
    // Both calls offer the same two tracks but select one, and just the selected one is added.
    // That makes two rows in total, not four.
    controller.addContentToPlaylistFromProvider(provider({first, second}, first));
    controller.addContentToPlaylistFromProvider(provider({first, second}, second));
    ZV_WAIT_UNTIL(idle());
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(player.currentTrack(), first) << "an empty playlist plays what is added";
    controller.forwardClicked();
    EXPECT_EQ(player.currentTrack(), second);

    // Back: 1.4 s after the start point goes to the previous track, 2 s after it back to the
    // start point.
    player.stop();
    // The start point is at 1.0 s, so 2.4 is 1.4 s past it and 3.0 below is 2 s past it. The
    // player is stopped first so that the clock cannot run on before the click.
    player.setTime(2.4);
    controller.backwardsClicked();
    EXPECT_EQ(player.currentTrack(), first);
    // Going back opened a new sample. A positive duration shows that its length is known before
    // the test moves its time.
    ZV_WAIT_UNTIL(player.isPlaying() && player.duration() > 0);
    player.setTime(3.0);
    controller.backwardsClicked();
    EXPECT_EQ(player.currentTrack(), first);
    // The track is the first row, so its identity alone would not tell a restart from a click that
    // did nothing. The time does.
    EXPECT_DOUBLE_EQ(player.currentTime(), 1.0);

    // Play/pause.
    controller.playbackClicked();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(controller.playbackImageName(), QStringLiteral("PlayTemplate"));
    // A pause gives the grey icon, unlike the end of the list, which gives the plain one.
    EXPECT_EQ(controller.applicationIconName(), QStringLiteral("ZarvelGrey"));
    controller.playbackClicked();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(controller.playbackImageName(), QStringLiteral("PauseTemplate"));
    EXPECT_EQ(controller.applicationIconName(), QStringLiteral("ZarvelBlue"));

    // Volume steps of ten, clamped to the slider.
    controller.playerControlView();
    // The control view is made on demand. The call above makes it, so that there is a slider to
    // fetch.
    QSlider *slider = controller.volumeSlider();
    ASSERT_TRUE(slider);
    // Up from 95 would give 105 and is held at 100; down from 5 would give -5 and is held at 0.
    // The player's volume is the slider value divided by 100, so 60 means 0.6.
    const struct
    {
        int from;
        bool up;
        int to;
    } steps[] = {{95, true, 100}, {5, false, 0}, {50, true, 60}, {50, false, 40}};
    for (const auto &step : steps) {
        SCOPED_TRACE(testing::Message() << step.from << (step.up ? " up" : " down"));
        slider->setValue(step.from);
        step.up ? controller.volumeUp() : controller.volumeDown();
        EXPECT_EQ(slider->value(), step.to);
        EXPECT_FLOAT_EQ(player.volume(), step.to / 100.0f);
    }
    // The view was never given a parent, so the test has to delete it.
    delete controller.playerControlView();
}

// With no current track to resume, a click has to find content itself: it looks for the item table
// that has the focus and plays its selected row.
TEST_F(PlayerControllerStoreTest, PlayPauseWithNothingToResumeStartsTheFocusedTable)
{
    // Content providers reach the player through this process-wide slot. It holds a pointer to a
    // fixture member, so it is emptied again before the test ends.
    ZVServices::setPlayer(&controller);
    const ZVTrackPtr first = storeTestTrack(900);
    const ZVTrackPtr second = storeTestTrack(901);
    // This local hides the fixture's rows() in this test.
    zv::ArrayController rows;
    rows.setContent({zvObjectVariant(first), zvObjectVariant(second)});
    rows.setSelectionIndex(1);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *table = new ZVTableView(&window);
    table->setController(&rows);
    layout->addWidget(table);
    window.show();
    // Qt reports a focus widget for the active window only, so the window is activated first. The
    // focus can arrive through the event loop, hence the wait.
    QApplication::setActiveWindow(&window);
    table->setFocus();
    ZV_WAIT_UNTIL(QApplication::focusWidget() == table);

    controller.playbackClicked(nullptr);
    EXPECT_EQ(player.currentTrack(), second) << "from the table's selected row";
    ASSERT_TRUE(controller.currentContentProvider());
    // The provider covers the table's rows, and the second track is the last of them, so nothing
    // follows it.
    EXPECT_EQ(controller.currentContentProvider()->nextContentAfter(second), nullptr);
    // Now playing: the same click pauses instead.
    controller.playbackClicked(nullptr);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.currentTrack(), second);
    ZVServices::setPlayer(nullptr);
}

} // namespace
