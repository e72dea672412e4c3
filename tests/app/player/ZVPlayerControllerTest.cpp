/*
 * Checks the shared player and controller in a state where no sample can play: their initial
 * values, the lifetime of the controller's two views, and how a provider hands its content over.
 * The tests work on process-wide instances, so the first one needs a process in which nothing has
 * been played yet, and the last one puts the services slot back to null.
 */
#include "ZVPlayerController.h"
#include "ZVPlayer.h"
#include "ZVPlayerControlView.h"
#include "ZVPlayerNotifications.h"

#include "ZVServices.h"
#include "ZVPlayerContentProvider.h"
#include "ZVTrack.h"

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

// The controller remembers its views but does not own them. It returns the same widget until that
// widget is destroyed, then makes a new one without a parent.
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
        // Leaving this scope destroys the window and, as its children, both views.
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
    // Nobody has adopted the new views, so they are deleted here. Otherwise they would outlive the
    // test.
    delete newControls;
    delete newDisplay;
}

} // namespace

TEST(PlayerControllerTest, ContentHandedOverBecomesTheCurrentContent)
{
    ZVPlayerController &controller = ZVPlayerController::sharedInstance();
    ZVServices::setPlayer(&controller);
    auto track = std::make_shared<ZVTrack>();
    // An identifier but no URL: the track can become the current content, yet the player has
    // nothing to open.
    track->setIdentifier(4);
    const QVariantList rows{zvObjectVariant(track)};

    auto first = ZVPlayerContentProvider::withTracks(rows, rows.first());
    first->play();
    EXPECT_EQ(controller.currentContentProvider(), first);
    EXPECT_EQ(controller.currentContent(), track);
    auto second = ZVPlayerContentProvider::withContent(rows);
    // Adding to the playlist also makes this provider the current one, even though it holds the
    // same track as the first.
    second->addToPlaylist();
    EXPECT_EQ(controller.currentContentProvider(), second);
    EXPECT_EQ(controller.currentContent(), track);
    // A track without a sample plays nothing, and without a focused item table a click does
    // nothing.
    controller.playbackClicked(nullptr);
    EXPECT_FALSE(ZVPlayer::sharedInstance().isPlaying());
    ZVServices::setPlayer(nullptr);
}
