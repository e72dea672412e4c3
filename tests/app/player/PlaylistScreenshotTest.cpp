// The title bar's player display with a track playing, and the playlist window with rows in
// all four states, drawn by a real X server and saved for a person to look at.
#include "PlayerFakes.h"
#include "support/Screenshots.h"

#include "ZVKeyValue.h"
#include "ZVPlayerController.h"
#include "ZVPlayerView.h"
#include "ZVPlaylist.h"
#include "ZVPlaylistTableView.h"
#include "ZVPlaylistWindow.h"
#include "ZVValueTransformers.h"
#include "ZVWindowTitleBar.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace player_test;

namespace {

QString screenshotPath(const QString &name)
{
    const QString folder = zv::test::screenshotFolder();
    return folder + u'/' + name;
}

// The gradient runs from corner to corner. It is painted at 64 pixels and smoothly scaled down to
// a 32-pixel cover.
QImage cover(const QColor &from, const QColor &to)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 64, 64);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    return image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

TEST(PlayerScreenshots, TitleBarWithATrackPlaying)
{
    // Declared before the controller, which works on its player, so that it is destroyed after it.
    FakePlayer fake;
    ZVPlayerController controller(fake.player);
    ZVWindowTitleBar bar;
    bar.setLeftView(controller.playerControlView());
    controller.playerContainerView()->resize(460, 38);
    bar.setCenterView(controller.playerContainerView());
    bar.resize(1000, ZVWindowTitleBar::kHeight);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    const ZVTrackPtr t = track(1, QStringLiteral("Night Drive"), QStringLiteral("Extended Mix"),
                               {performer(QStringLiteral("Mira Vale"), QStringLiteral("Artist")),
                                performer(QStringLiteral("Ode"), QStringLiteral("Remixer"))});
    controller.playlist().playTrack(t);
    // playTrack has already opened the fake sample, so movie() is not null here. Reporting it as
    // loaded is what lets playback begin.
    fake.movie()->load(zv::Movie::LoadStatePlaythroughOK);
    // Set after the load, because a loaded preview is moved to its start point at 1 s, which would
    // overwrite the 42. The plain assignment sends no signal, so the wait below gives the view
    // time to pick up the new position by itself.
    fake.movie()->time = 42;
    ZVPlayerView *view = controller.playerView();
    ZV_WAIT_UNTIL(view->elapsedText() == QStringLiteral("0:42"));
    // The fake sample lasts 120 s, so 120 - 42 = 78 s are left, shown as 1:18.
    EXPECT_EQ(view->remainingText(), QStringLiteral("-1:18"));
    EXPECT_TRUE(view->isVisible());
    // Gives outstanding paint and layout events time to run before the picture is taken.
    zv::test::spinEventLoop(std::chrono::milliseconds(100));

    const QImage shot = bar.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(screenshotPath(QStringLiteral("player-title-bar.png"))));
}

TEST(PlayerScreenshots, PlaylistWindowWithRowsInEveryState)
{
    zvInstallKeyPathAccessor();
    zvRegisterKitValueTransformers();
    FakePlayer fake;
    ZVPlaylist playlist(fake.player, QString());
    const auto artist = [](const char *name) {
        return performer(QString::fromUtf8(name), QStringLiteral("Artist"));
    };
    const auto remixer = [](const char *name) {
        return performer(QString::fromUtf8(name), QStringLiteral("Remixer"));
    };
    const QList<ZVTrackPtr> tracks = {
        track(1, QStringLiteral("Night Drive"), QStringLiteral("Original Mix"),
              {artist("Mira Vale")}),
        track(2, QStringLiteral("Glass Harbour"), QStringLiteral("Dub"),
              {artist("Tessel"), remixer("Ode")}),
        track(3, QStringLiteral("Low Sun"), QStringLiteral("Extended Mix"), {artist("Kato Brin")}),
        track(4, QStringLiteral("Parallel"), QString(), {artist("Ilse Marr"), artist("Doran")}),
        track(5, QStringLiteral("Afterglow"), QStringLiteral("Ode Remix"),
              {artist("Mira Vale"), remixer("Ode")}),
    };
    // One pair of colours for each track, matched by index in the loop below; a track added above
    // needs a pair here too.
    const QColor colours[][2] = {{QColor(0x2c3e50), QColor(0x4ca1af)},
                                 {QColor(0x8e2de2), QColor(0x4a00e0)},
                                 {QColor(0xf7971e), QColor(0xffd200)},
                                 {QColor(0x11998e), QColor(0x38ef7d)},
                                 {QColor(0xcb2d3e), QColor(0xef473a)}};
    // The first addTrack finds the playlist empty and starts that row at once, which is why it
    // counts as played later on. The other rows just queue up behind it.
    for (int i = 0; i < tracks.size(); ++i) {
        tracks.at(i)->setDisplayImage(cover(colours[i][0], colours[i][1]));
        playlist.addTrack(tracks.at(i));
    }
    tracks.at(3)->setFulfillment(QStringLiteral("albumOnly")); // its buy button is disabled
    // Jumps from the first row straight to the third. Row 0 had been started and becomes Played,
    // row 1 was passed over and is NotPlayed, row 2 is Playing, and rows 3 and 4 are still
    // Pending.
    playlist.playItem(playlist.items().at(2));
    fake.movie()->load(zv::Movie::LoadStatePlaythroughOK);
    QList<int> states;
    for (const ZVPlaylistItemPtr &item : playlist.items())
        states.append(item->state());
    // Fatal on purpose of the picture: if one of the four states is absent, the test ends before a
    // screenshot is saved.
    ASSERT_EQ(states, (QList<int>{ZVPlaylistItem::Played, ZVPlaylistItem::NotPlayed,
                                  ZVPlaylistItem::Playing, ZVPlaylistItem::Pending,
                                  ZVPlaylistItem::Pending}));

    ZVPlaylistWindow *window = playlist.window();
    window->resize(640, 260);
    playlist.showPlaylist();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // With nothing selected, no selection highlight covers the look of a row's state. Done once
    // the window is up and before the wait, so that the repaint is in the picture.
    playlist.controller()->setSelectionIndexes({});
    zv::test::spinEventLoop(std::chrono::milliseconds(200));

    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(screenshotPath(QStringLiteral("playlist-window.png"))));
}

} // namespace
