// The player display offscreen, driven by real mouse and wheel events, the player on a fake
// movie.
#include "PlayerFakes.h"

#include "ZVServices.h"
#include "ZVPlayerView.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace player_test;

namespace {

// Drives the player view as a user would, with presses, drags and wheel turns, then checks what it
// shows and what it does to the movie's time. A new fixture is built for each test, with the view
// made from the fake's player and exposed before the body runs. Points to click come from the
// view's own static layout at its present size, so they move with the rectangles. Because the
// movie is a fake, a test can set its length or time directly and read the result from the view's
// texts, flags or a grabbed image.
class PlayerViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // At 420 wide the layout shows the times, which it leaves out below 200.
        view.resize(420, 38);
        view.show();
        // A fatal failure here makes gtest skip the test body, so no test runs on a window that
        // never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // One test registers a browser that lives on its own stack. Clearing the global pointer keeps
    // the next test from reaching it.
    void TearDown() override { ZVServices::setBrowser(nullptr); }

    ZVPlayerView::Layout rects() const { return ZVPlayerView::layout(view.size()); }
    // The fraction is measured from the bar's left edge and cut to a whole pixel; the middle row
    // of the bar is used so that the point hits it at any height.
    QPoint barPoint(double fraction) const
    {
        const QRect bar = rects().progress;
        return QPoint(bar.x() + int(bar.width() * fraction), bar.center().y());
    }
    void press(const QPoint &point) { QTest::mousePress(&view, Qt::LeftButton, {}, point); }
    void release(const QPoint &point) { QTest::mouseRelease(&view, Qt::LeftButton, {}, point); }
    void dragTo(const QPoint &point)
    {
        // A move has no button of its own, hence NoButton; that the left button is still held,
        // which makes this a drag, is told by the next argument.
        QMouseEvent move(QEvent::MouseMove, point, view.mapToGlobal(point), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
    }
    // Angles are in eighths of a degree, 120 for a usual wheel notch. Pixels stay null for a plain
    // mouse wheel and are given for touchpads.
    void wheel(const QPoint &angle, const QPoint &pixels = {})
    {
        const QPointF at = view.rect().center();
        QWheelEvent event(at, view.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
    }

    // The fake comes first because the view is built from its player; members are destroyed in
    // reverse, so the view also goes before the player.
    FakePlayer fake;
    ZVPlayerView view{fake.player};
};

TEST_F(PlayerViewTest, LayoutFollowsTheEdges)
{
    const struct
    {
        int width;
        // The limit itself counts as wide enough: 200 shows the times, 199 does not.
        bool times;
    } cases[] = {{420, true}, {200, true}, {199, false}, {120, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const ZVPlayerView::Layout l = ZVPlayerView::layout(QSize(c.width, 38));
        EXPECT_EQ(l.showsTimes, c.times);
        EXPECT_EQ(l.elapsed.x(), 70);
        // Positions are given even where the times are hidden. At width 120 this is 26, left of
        // the elapsed time at 70, so showsTimes must be asked before the two are used.
        EXPECT_EQ(l.remaining.x(), c.width - 94);
        EXPECT_EQ(l.progress.x(), 100);
        EXPECT_EQ(l.info.x(), c.width - 23);
        EXPECT_EQ(l.buy, QRect(10, 12, 13, 13)) << "centred vertically";
        // QRect::bottom() is the last row inside the rectangle, one less than its lower edge: 38 -
        // 6 = 32 is the edge, 31 the row.
        EXPECT_EQ(l.progress.bottom(), 38 - 6 - 1) << "6 points up from the bottom";
    }
}

TEST_F(PlayerViewTest, TrackText)
{
    const auto artist = performer(QStringLiteral("Mira Vale"), QStringLiteral("Artist"));
    const auto remixer = performer(QStringLiteral("Ode"), QStringLiteral("Remixer"));
    // Performers are joined in list order whatever their role, and the mix follows the name in
    // parentheses.
    EXPECT_EQ(ZVPlayerView::textForTrack(
                  track(1, QStringLiteral("Night"), QStringLiteral("Dub"), {artist, remixer})),
              QStringLiteral("Mira Vale and Ode - Night (Dub)"));
    EXPECT_EQ(ZVPlayerView::textForTrack(track(1, QStringLiteral("Night"), QString(), {artist})),
              QStringLiteral("Mira Vale - Night"))
        << "an empty mix: no parentheses";
    EXPECT_EQ(ZVPlayerView::textForTrack(nullptr), QString());

    const struct
    {
        double seconds;
        const char *text;
    } times[] = {{0, "0:00"}, {5.9, "0:05"}, {65, "1:05"}, {600, "10:00"}, {-3, "0:00"}};
    // Seconds are cut, not rounded, so 5.9 gives 0:05; a negative time counts as zero.
    for (const auto &t : times)
        EXPECT_EQ(ZVPlayerView::formatTime(t.seconds), QLatin1String(t.text)) << t.seconds;
}

TEST_F(PlayerViewTest, ClickingTheBarOfAPausedSampleSeeksAndShowsTheTimesAtOnce)
{
    press(barPoint(0.5));
    release(barPoint(0.5));
    EXPECT_FALSE(view.hasStarted());
    EXPECT_FALSE(fake.movie()) << "no sample: nothing";

    fake.start(track(1));
    ASSERT_TRUE(view.hasStarted());
    EXPECT_TRUE(view.isRefreshing());
    fake.player.stop();
    EXPECT_FALSE(view.isRefreshing()) << "a stop ends the refresh";
    // The refresh has ended, so the new texts must come from the click itself. Half of 120 seconds
    // leaves 60 on either side.
    press(barPoint(0.5));
    release(barPoint(0.5));
    EXPECT_DOUBLE_EQ(fake.movie()->time, 60.0);
    EXPECT_EQ(view.elapsedText(), QStringLiteral("1:00"));
    EXPECT_EQ(view.remainingText(), QStringLiteral("-1:00"));
}

TEST_F(PlayerViewTest, AZeroDurationNeitherSeeksNorFills)
{
    // The length is set before the start, since it applies to the next movie the fake makes.
    fake.nextLength = 0;
    fake.start(track(2));
    const double before = fake.movie()->time;
    press(barPoint(0.5));
    release(barPoint(0.5));
    EXPECT_DOUBLE_EQ(fake.movie()->time, before);
    const QImage shot = view.grab().toImage();
    // The grabbed image is in device pixels while the layout is in logical ones, so the point is
    // scaled before its colour is read.
    const QPoint inside = barPoint(0.1) * view.devicePixelRatio();
    EXPECT_NE(shot.pixelColor(inside), QColor(Qt::black)) << "no fill";

    // With a duration the part played is filled.
    fake.nextLength = 120;
    fake.start(track(3));
    // At 60 of 120 seconds the fill reaches the middle of the bar, well past the point a tenth of
    // the way in.
    fake.movie()->time = 60;
    view.updateDurationLayers();
    EXPECT_EQ(view.grab().toImage().pixelColor(inside), QColor(Qt::black));
}

TEST_F(PlayerViewTest, TheWheelScansPastATenthOfADelta)
{
    fake.start(track(1));
    const struct
    {
        const char *name;
        QPoint angle;
        QPoint pixels;
        double change;
    } cases[] = {
        {"vertical 0.05", {0, 6}, {}, 0},
        {"vertical 0.5 up", {0, 60}, {}, 2},
        {"vertical down", {0, -120}, {}, -2},
        {"horizontal positive", {60, 0}, {}, -2},
        {"horizontal negative", {-60, 0}, {}, 2},
        {"touchpad pixels", {0, 0}, {0, 5}, 2},
        {"touchpad below the threshold", {0, 0}, {0, 1}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from 50 again, so the changes do not add up. Past the threshold the
        // step is 2 seconds whatever the size of the turn, and a horizontal turn has the opposite
        // sign to a vertical one.
        fake.movie()->time = 50;
        wheel(c.angle, c.pixels);
        EXPECT_DOUBLE_EQ(fake.movie()->time, 50 + c.change);
    }
}

TEST_F(PlayerViewTest, AtTheEndTheRemainingTimeHasNoMinus)
{
    fake.start(track(1));
    fake.movie()->end();
    EXPECT_TRUE(view.isRefreshing()) << "the end does not stop the refresh";
    // The texts follow at a later refresh, which is why it has to outlive the end of the sample.
    ZV_WAIT_UNTIL(view.remainingText() == QStringLiteral("0:00"));
    EXPECT_EQ(view.elapsedText(), QStringLiteral("2:00"));
}

TEST_F(PlayerViewTest, ThePlaylistButtonActsOnlyOnAReleaseInsideIt)
{
    fake.start(track(1));
    QSignalSpy clicked(&view, &ZVPlayerView::playlistButtonClicked);
    const QPoint button = rects().info.center();
    press(button);
    EXPECT_TRUE(view.isPlaylistHighlighted());
    // Twice the height is below the view: the held button still sends moves there, and the
    // highlight must follow them out and back.
    dragTo(QPoint(button.x(), 2 * view.height()));
    EXPECT_FALSE(view.isPlaylistHighlighted()) << "normal look outside";
    dragTo(button);
    EXPECT_TRUE(view.isPlaylistHighlighted());
    // This point is inside the view but off the button, so the release ends the press without a
    // click.
    dragTo(QPoint(5, 5));
    release(QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(view.isPlaylistHighlighted());

    press(button);
    release(button);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(PlayerViewTest, TheTextOpensTheReleaseAndTheBuyButtonItsCrateMenu)
{
    // The browser, recording the releases it is asked to open.
    struct Browser : QObject, ZVBrowserService
    {
        void showObject(const ZVObjectPtr &, bool) override {}
        void showPerformer(const ZVPerformerPtr &, bool) override {}
        void searchForAllMatching(const QString &) override {}
        void showRelease(const ZVReleasePtr &release, const ZVTrackPtr &, bool) override
        {
            opened.append(release);
        }
        QList<ZVReleasePtr> opened;
    } browser;
    ZVServices::setBrowser(&browser);
    QList<ZVReleasePtr> &opened = browser.opened;
    const ZVTrackPtr t = track(1);
    fake.start(t);
    const QPoint text = view.nameRect().center();
    ASSERT_FALSE(view.nameRect().isEmpty());
    // Hovering is tested before the press: the name must show the hand cursor without a button
    // held.
    QTest::mouseMove(&view, text);
    EXPECT_TRUE(view.isHoveringName());
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
    press(text);
    release(text);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), t->releaseInfo());
    QTest::mouseMove(&view, rects().buy.center());
    EXPECT_FALSE(view.isHoveringName());

    // The menu opens on the press, with no release needed, and the press returns while the menu is
    // still up, so the test can look at it.
    press(rects().buy.center());
    ASSERT_TRUE(view.buyMenu());
    EXPECT_TRUE(view.buyMenu()->isVisible());
    EXPECT_TRUE(view.isBuyHighlighted());
    view.buyMenu()->close();
    EXPECT_FALSE(view.isBuyHighlighted()) << "released as the menu closes";
}

TEST_F(PlayerViewTest, TheSpinnerTurnsOnceOrUntilStopped)
{
    view.animateProgress(true);
    EXPECT_TRUE(view.isAnimatingProgress());
    view.stopAnimatingProgress();
    EXPECT_FALSE(view.isAnimatingProgress());

    view.animateProgress(false);
    view.stopAnimatingProgress();
    EXPECT_TRUE(view.isAnimatingProgress()) << "a single turn is left to finish";
    // Were this to turn the single turn into a repeating one, the wait below would never end.
    view.animateProgress(true); // already turning: nothing changes
    ZV_WAIT_UNTIL(!view.isAnimatingProgress());
}

} // namespace
