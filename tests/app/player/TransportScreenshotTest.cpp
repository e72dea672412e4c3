// The transport controls while a preview plays, drawn by a real X server and saved for a
// person to look at.
#include "ZVPlayer.h"
#include "ZVPlayerContentProvider.h"
#include "ZVPlayerController.h"
#include "ZVPlayerHistory.h"
#include "ZVTrack.h"

#include "foundation/UserDefaults.h"
#include "media/GstMovie.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

// Uses a real GStreamer movie on a sample from the test store, not the fake, so loading and the
// passing of time are real and have to be waited for.
TEST(TransportControls, ScreenshotWhilePlaying)
{
    zv::test::SampleStore &store = zv::test::SampleStore::shared();
    ASSERT_TRUE(store.isRunning());
    // Stored before the player and its controller are built, so that they start from it; the
    // slider runs in percent and must then show 0.8 * 100 = 80.
    zv::UserDefaults::standard().setDouble(0.8, ZVPlayer::kVolumeKey);
    // The player keeps working with this history through a pointer, so it is declared first and
    // outlives the player.
    ZVPlayerHistory history(
        QDir(zv::test::makeScratchFolder()).filePath(ZVPlayerHistory::kFileName));
    ZVPlayer player(
        [](const QUrl &url, zv::Error *error) -> std::unique_ptr<zv::Movie> {
            return zv::GstMovie::open(url, error);
        },
        &history);
    ZVPlayerController controller(player);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Zarvel"));
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(controller.playerControlView());
    layout->addWidget(controller.playerContainerView(), 1);
    window.resize(560, 46);
    window.show();
    ASSERT_TRUE(zv::test::waitUntil([&] { return window.isVisible(); }));

    auto track = std::make_shared<ZVTrack>();
    track->setIdentifier(1000001);
    track->setUrl(store.url(QStringLiteral("/previews/1000001.mp3")).toString());
    // A provider with a single row and no selection given starts at its first row, which is this
    // track.
    controller.playContentFromProvider(
        ZVPlayerContentProvider::withContent({zvObjectVariant(track)}));
    // Previews start one second in, so a position beyond 1.0 shows that the sample is really
    // advancing and not just placed at its start point.
    ZV_WAIT_UNTIL(player.isPlaying() && player.currentTime() > 1.0);
    EXPECT_EQ(controller.playbackImageName(), QStringLiteral("PauseTemplate"));
    EXPECT_TRUE(controller.forwardButton()->isEnabled());
    EXPECT_EQ(controller.volumeSlider()->value(), 80);
    zv::test::spinEventLoop(std::chrono::milliseconds(200));

    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = zv::test::screenshotFolder();
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/player-transport.png")));
    // Ends playback while the controller, the window and the history are all still there.
    player.stop();
}
