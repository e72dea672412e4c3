// The transport buttons and Space used as a person uses them, under a real X server, on a
// player whose samples do what the test says: back within the first moments of a preview
// reaches the previous track, and play/pause pauses, also once a list has played to its end.
#include "PlayerFakes.h"

#include "ZVServices.h"
#include "ZVPlayerController.h"
#include "ZVPlaylist.h"
#include "ZVTableView.h"

#include "foundation/UserDefaults.h"
#include "support/WidgetInput.h"
#include "ui/ArrayController.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using player_test::FakeMovie;
using player_test::FakePlayer;

// The title bar's transport controls above an item table of the tracks, in one window.
class TransportInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        zv::UserDefaults::standard().setBool(true, ZVPlayerController::kContinuousPlaybackKey);
        ZVServices::setPlayer(&controller);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(controller.playerControlView());
        table = new ZVTableView(&window);
        table->setController(&rows);
        table->addColumn({QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("name")});
        layout->addWidget(table, 1);
        window.resize(480, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(zv::test::waitUntil([&] { return window.isActiveWindow(); }));
    }
    void TearDown() override { ZVServices::setPlayer(nullptr); }

    void click(QAbstractButton *button)
    {
        ASSERT_TRUE(button);
        zv::test::clickThroughWindow(button, button->rect().center(), Qt::LeftButton);
    }
    void pressSpaceInTable()
    {
        table->setFocus();
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    }
    // The sample just opened has loaded and plays from its start point.
    void loaded() { fake.movie()->load(zv::Movie::LoadStatePlaythroughOK); }

    FakePlayer fake;
    ZVPlayerController controller{fake.player};
    zv::ArrayController rows;
    QWidget window;
    ZVTableView *table = nullptr;
};

TEST_F(TransportInputTest, BackRestartsOnlyAfterASecondAndAHalfOfThePreview)
{
    const ZVTrackPtr first = player_test::track(41, QStringLiteral("First"));
    const ZVTrackPtr second = player_test::track(42, QStringLiteral("Second"));
    controller.playlist().playTrack(first);
    loaded();
    controller.playlist().playTrack(second);
    loaded();
    ASSERT_DOUBLE_EQ(fake.player.currentTime(), 1.0) << "previews start one second in";

    // 1.4 s after the start point: the previous track.
    fake.movie()->time = 2.4;
    click(controller.backwardButton());
    EXPECT_EQ(fake.player.currentTrack(), first);

    // 2 s after it: back to the start point of the same track.
    loaded();
    fake.movie()->time = 3.0;
    click(controller.backwardButton());
    EXPECT_EQ(fake.player.currentTrack(), first);
    EXPECT_DOUBLE_EQ(fake.player.currentTime(), 1.0);
}

TEST_F(TransportInputTest, PlayPausesAlsoAfterTheListHasPlayedToItsEnd)
{
    const ZVTrackPtr first = player_test::track(51, QStringLiteral("First"));
    const ZVTrackPtr last = player_test::track(52, QStringLiteral("Last"));
    rows.setContent({zvObjectVariant(first), zvObjectVariant(last)});
    rows.setSelectionIndex(1);
    table->setFocus();
    ZV_WAIT_UNTIL(QApplication::focusWidget() == table);

    // Nothing to resume: the focused table plays from its selected row, to the list's end.
    click(controller.playbackButton());
    ASSERT_EQ(fake.player.currentTrack(), last);
    loaded();
    fake.movie()->end();
    ASSERT_FALSE(fake.player.isPlaying());
    EXPECT_EQ(controller.playbackImageName(), QStringLiteral("PlayTemplate"));

    struct Press
    {
        const char *how;
        bool button;
    };
    for (const Press press : {Press{"the play button", true}, Press{"Space", false}}) {
        SCOPED_TRACE(press.how);
        auto pressPlay
            = [&] { press.button ? click(controller.playbackButton()) : pressSpaceInTable(); };
        // The first press starts the selected row again...
        pressPlay();
        ASSERT_TRUE(fake.player.isPlaying());
        loaded();
        const qsizetype opened = fake.movies.size();
        fake.movie()->time = 2.0;
        // ...the next one pauses it where it stands, and the one after resumes it there.
        pressPlay();
        EXPECT_FALSE(fake.player.isPlaying());
        EXPECT_EQ(controller.playbackImageName(), QStringLiteral("PlayTemplate"));
        EXPECT_DOUBLE_EQ(fake.player.currentTime(), 2.0);
        pressPlay();
        EXPECT_TRUE(fake.player.isPlaying());
        EXPECT_EQ(fake.movies.size(), opened) << "no sample was opened again";
        EXPECT_EQ(controller.playbackImageName(), QStringLiteral("PauseTemplate"));
        // To the end again, for the next way of pressing.
        fake.movie()->end();
        ASSERT_FALSE(fake.player.isPlaying());
    }
}

} // namespace
