// The "Users Also Bought" panel with the covers of the sample store: one cover load per set of
// releases, the tiles' geometry, the play button, the playback indicator's states, the frame
// colour, and the header's title.
#include "ListsTestSupport.h"

#include "ZVFeature.h"
#include "ZVHyperlinkButton.h"
#include "ZVImageView.h"
#include "ZVPlayer.h"
#include "ZVPlayerHistory.h"
#include "ZVRelease.h"
#include "ZVTheme.h"
#include "ZVUsersBoughtController.h"
#include "ZVUsersBoughtHeaderView.h"
#include "ZVUsersBoughtReleaseView.h"
#include "ZVView.h"
#include "media/Movie.h"
#include "ZVSharedNotifications.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

using namespace lists_test;
using State = ZVUsersBoughtReleaseView::IndicatorState;

namespace {

// Drives a ZVUsersBoughtController, and one tile on its own, with releases from the sample store.
// SetUp fetches one release, takes the items of its "Release" feature as the list the tests hand
// to setReleases, and shows the panel at 130 by 400. GoogleTest builds a new fixture for each
// test, so a test begins with a panel that was given no releases yet. Playback is simulated by
// setting testApp->playing and then posting a player notification, in that order, since the tile's
// expected state depends on which release is current.
class UsersBoughtTest : public ListsTest
{
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        const ZVReleasePtr release = fetchRelease(fixture("alsoBoughtRelease"));
        ASSERT_TRUE(release);
        const ZVFeaturePtr feature = release->features().value("Release");
        ASSERT_TRUE(feature);
        for (const ZVObjectPtr &item : feature->items())
            others.append(std::dynamic_pointer_cast<ZVRelease>(item));
        // The tests reach up to index 2, and the header test needs enough tiles to overflow a
        // height of 120. A failed ASSERT in SetUp makes GoogleTest skip the test body.
        ASSERT_GE(others.size(), 4);
        panel.view()->resize(130, 400);
        panel.view()->show();
    }

    // Keeps the order and the repeats of the store's request log, because the test looks for
    // repeats.
    QStringList imageRequests() const
    {
        QStringList paths;
        for (const auto &request : store().requests())
            if (request.path.startsWith("/items/imageCatalog/"))
                paths.append(request.path);
        return paths;
    }

    ZVTrackPtr trackOf(const ZVReleasePtr &release)
    {
        auto track = std::make_shared<ZVTrack>();
        track->setIdentifier(release->identifier() * 10);
        track->setReleaseInfo(release);
        return track;
    }

    QList<ZVReleasePtr> others;
    ZVUsersBoughtController panel;
};

TEST_F(UsersBoughtTest, OneCoverLoadPerSetOfReleases)
{
    panel.setReleases({});
    EXPECT_TRUE(panel.tiles().isEmpty());
    EXPECT_FALSE(panel.imageLoader());
    EXPECT_FALSE(panel.hasLoadedImages());

    // Drops the requests made by SetUp, so that those left come from setReleases.
    store().clearRequests();
    panel.setReleases(others);
    ASSERT_EQ(panel.tiles().size(), others.size());
    // Covers arrive asynchronously. The wait is on the releases, and the tiles are then checked
    // without another wait.
    ZV_WAIT_UNTIL(std::all_of(others.begin(), others.end(),
                              [](const ZVReleasePtr &r) { return !r->displayImage().isNull(); }));
    for (ZVUsersBoughtReleaseView *tile : panel.tiles())
        EXPECT_FALSE(tile->imageView()->image().isNull());
    const QStringList requests = imageRequests();
    // A set drops repeats, so equal sizes mean that no path was requested twice.
    EXPECT_EQ(requests.size(), QSet<QString>(requests.begin(), requests.end()).size());
    EXPECT_LE(requests.size(), others.size());

    panel.loadImages();
    // An absent request cannot be waited for, so the loop gets 100 ms in which a second load would
    // show up.
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(imageRequests(), requests) << "loaded once";
}

TEST_F(UsersBoughtTest, CaptionGeometry)
{
    ZVUsersBoughtReleaseView tile;
    tile.resize(112, 96);
    // Centred in the width of 112: (112 - 60) / 2 = 26. The border adds 3 on each side, giving 26
    // - 3 = 23 and 60 + 6 = 66.
    EXPECT_EQ(tile.rectForImage(), QRect(26, 8, 60, 60));
    EXPECT_EQ(tile.rectForImageBorder(), QRect(23, 5, 66, 66));
    EXPECT_EQ(tile.rectForPlayButton().size(), QSize(24, 24));
    EXPECT_EQ(tile.rectForPlayButton().center(), tile.rectForImage().center());

    auto release = std::make_shared<ZVRelease>();
    release->setName("A name far too long to fit under one cover of the panel");
    tile.setReleaseInfo(release);
    const QRect wide = tile.rectForLabelButton();
    // A long name is capped at the tile's width less 2 on each side: 112 - 4 = 108.
    EXPECT_EQ(wide.width(), 108);
    EXPECT_EQ(wide.x(), 2);
    EXPECT_EQ(wide.y(), 8 + 60 + 5);
    release = std::make_shared<ZVRelease>();
    release->setName("EP");
    tile.setReleaseInfo(release);
    const QRect narrow = tile.rectForLabelButton();
    EXPECT_LT(narrow.width(), 108);
    EXPECT_EQ(narrow.center().x(), tile.rect().center().x());
}

TEST_F(UsersBoughtTest, PlayButtonAndIndicatorStates)
{
    ZVPlayerHistory history(QDir(zv::test::makeScratchFolder("panel")).filePath("Player.data"));
    // The factory yields no movie, so this player plays nothing and is only passed along with the
    // notifications.
    ZVPlayer player([](const QUrl &, zv::Error *) -> std::unique_ptr<zv::Movie> { return nullptr; },
                    &history);
    panel.setReleases(others);
    ZVUsersBoughtReleaseView *tile = panel.tiles().at(0);

    testApp->playing = trackOf(others.at(0));
    tile->showPlayButton();
    EXPECT_FALSE(tile->isPlayButtonShown()) << "no play button over the current release";
    testApp->playing = trackOf(others.at(1));
    tile->showPlayButton();
    EXPECT_TRUE(tile->isPlayButtonShown());

    struct Step
    {
        const char *what;
        std::function<void()> action;
        State state;
    };
    // The steps build on each other and must keep their order: the stop gives Queued because the
    // first release is still current, and the next start gives Hidden because another one has
    // taken its place.
    const Step steps[] = {
        {"play pulses", [&] { tile->play(); }, State::Twinkling},
        {"start of its release: playing",
         [&] {
             testApp->playing = trackOf(others.at(0));
             post(playbackDidStartNotification, &player);
         },
         State::Playing},
        {"stopped while current: queued", [&] { post(playbackDidStopNotification, &player); },
         State::Queued},
        {"another release starts: hidden",
         [&] {
             testApp->playing = trackOf(others.at(2));
             post(playbackDidStartNotification, &player);
         },
         State::Hidden},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        zv::test::spinEventLoop(std::chrono::milliseconds(20));
        EXPECT_EQ(tile->indicatorState(), step.state);
    }
    EXPECT_FALSE(tile->isPlayButtonShown()) << "play hid the button";
}

TEST_F(UsersBoughtTest, ACriteriaChangeRecoloursTheFrame)
{
    panel.setReleases(others);
    ZVUsersBoughtReleaseView *tile = panel.tiles().at(0);
    EXPECT_EQ(tile->frameColour(), QColor(Qt::black));
    others.at(0)->setStoredRelevance(2);
    EXPECT_NE(tile->frameColour(), QColor(Qt::black));
    // The notification has the relevance worked out anew, which replaces the 2 set by hand.
    post(ZVOfInterestMatchCriteriaDidChange);
    EXPECT_EQ(others.at(0)->storedRelevance(), 0);
    EXPECT_EQ(tile->frameColour(), QColor(Qt::black)) << "nothing of interest in the store";
}

TEST_F(UsersBoughtTest, TheHeaderTitleStaysCentredOverTheTiles)
{
    ZVUsersBoughtHeaderView *header = panel.headerView();
    panel.setReleases(others.mid(0, 1));
    panel.view()->resize(130, 400);
    zv::test::spinEventLoop(std::chrono::milliseconds(30));
    ASSERT_FALSE(header->isScrollerShown());
    EXPECT_EQ(header->titleRect(), QRectF(header->rect()).adjusted(3, 1, -3, -1));

    panel.setReleases(others);
    // At least four tiles do not fit into 120, so the scroller appears and the title's right inset
    // grows from 3 to 16 while its left edge stays.
    panel.view()->resize(130, 120);
    ZV_WAIT_UNTIL(header->isScrollerShown());
    EXPECT_EQ(header->titleRect(), QRectF(header->rect()).adjusted(3, 1, -16, -1));
}

} // namespace
