#include "ZVPlayerController.h"
#include "ZVPlayer.h"
#include "ZVPlayerControlView.h"
#include "ZVPlayerNotifications.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(PlayerTest, NothingHasBeenPlayed)
{
    ZVPlayer &player = ZVPlayer::sharedInstance();
    EXPECT_EQ(&player, &ZVPlayer::sharedInstance());
    EXPECT_EQ(player.currentTrack(), nullptr);
    EXPECT_FALSE(player.isPlaying());

    // Observers subscribe by these names.
    EXPECT_EQ(playbackDidStartNotification, QStringLiteral("playbackDidStartNotification"));
    EXPECT_EQ(playbackDidStopNotification, QStringLiteral("playbackDidStopNotification"));
    EXPECT_EQ(playbackDidFinishNotification, QStringLiteral("playbackDidFinishNotification"));
}

TEST(PlayerControllerTest, ViewsAreMadeOnceAndHandedOver)
{
    ZVPlayerController &controller = ZVPlayerController::sharedInstance();
    QWidget *controls = controller.playerControlView();
    QWidget *display = controller.playerContainerView();
    ASSERT_TRUE(controls);
    ASSERT_TRUE(display);
    EXPECT_TRUE(qobject_cast<ZVPlayerControlView *>(controls));
    EXPECT_NE(controls, display);
    EXPECT_EQ(controller.playerControlView(), controls);
    EXPECT_EQ(controller.playerContainerView(), display);

    // The window that takes them over owns them; once it is gone, new ones are made.
    {
        QWidget window;
        controls->setParent(&window);
        display->setParent(&window);
        EXPECT_EQ(controller.playerControlView(), controls);
    }
    QWidget *newControls = controller.playerControlView();
    QWidget *newDisplay = controller.playerContainerView();
    ASSERT_TRUE(newControls);
    ASSERT_TRUE(newDisplay);
    EXPECT_EQ(newControls->parent(), nullptr);
    EXPECT_EQ(newDisplay->parent(), nullptr);
    delete newControls;
    delete newDisplay;
}

} // namespace
