/*
 * Paints the player display and turns mouse and wheel input into calls on the player. Painting and
 * hit testing both take their rectangles from layout() for the current size, so a click lands on
 * what is drawn there. A start notification takes over the player's track and runs the refresh
 * timer, which turns the player's times into two texts and asks for a repaint; a stop notification
 * ends the timer. Handlers change members and call update(), and the drawing is left to
 * paintEvent().
 */
#include "ZVPlayerView.h"

#include "ImageNamed.h"
#include "KitFonts.h"
#include "PlayerResources.h"
#include "ZVPerformer.h"
#include "ZVPlayer.h"
#include "ZVPlayerNotifications.h"
#include "ZVServices.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "ui/Drawing.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {

// The pieces' places, in points, as offsets from the display's edges (the vertical ones
// measured up from the bottom edge).
constexpr int kDetailsInset = 33;
constexpr int kDetailsHeight = 42;
constexpr int kDetailsBottom = 16;
constexpr int kNameBottom = 2;
constexpr int kBarInset = 100;
constexpr int kBarHeight = 8;
constexpr int kBarBottom = 6;
constexpr int kTimeWidth = 30;
constexpr int kTimeHeight = 20;
// Negative: the time boxes reach 2 points below the display's edge, with their text centred
// vertically inside them.
constexpr int kTimeBottom = -2;
constexpr int kElapsedLeft = 70;
constexpr int kRemainingFromRight = 94;
constexpr int kButtonSize = 13;
constexpr int kBuyLeft = 10;
constexpr int kInfoFromRight = 23;
constexpr qreal kFontSize = 11;
// Pixels of a precise (touchpad) scroll per unit of wheel delta; a wheel notch is one unit.
constexpr double kPixelsPerDelta = 10.0;
constexpr double kAnglePerDelta = 120.0;

// Turns a distance from the bottom edge into Qt's top-down y. In a display 60 high the bar, 8 high
// and 6 above the edge, gets y = 60 - 6 - 8 = 46.
QRect fromBottom(int x, int bottom, int width, int height, int viewHeight)
{
    return QRect(x, viewHeight - bottom - height, width, height);
}

QImage image(const QString &name)
{
    zvInitPlayerResources();
    return zvImageNamed(name);
}

} // namespace

// Widths are held at 0 or more, so a narrow display gives empty rectangles, not inverted ones. For
// 400 by 60 the bar starts at x = 100 and is 200 wide, the elapsed box covers 70 to 100 and the
// remaining box 306 to 336. The buttons get y = (60 - 13) / 2 = 23, at x = 10 and x = 377.
ZVPlayerView::Layout ZVPlayerView::layout(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    Layout rects;
    rects.details = fromBottom(kDetailsInset, kDetailsBottom, std::max(0, w - 2 * kDetailsInset),
                               kDetailsHeight, h);
    rects.nameBottom = h - kDetailsBottom - kNameBottom;
    rects.progress
        = fromBottom(kBarInset, kBarBottom, std::max(0, w - 2 * kBarInset), kBarHeight, h);
    rects.elapsed = fromBottom(kElapsedLeft, kTimeBottom, kTimeWidth, kTimeHeight, h);
    rects.remaining = fromBottom(w - kRemainingFromRight, kTimeBottom, kTimeWidth, kTimeHeight, h);
    const int buttonTop = (h - kButtonSize) / 2;
    rects.buy = QRect(kBuyLeft, buttonTop, kButtonSize, kButtonSize);
    rects.info = QRect(w - kInfoFromRight, buttonTop, kButtonSize, kButtonSize);
    // The bar starts 100 in and ends 100 before the right edge: below 200 there is none.
    rects.showsTimes = w >= 2 * kBarInset;
    return rects;
}

ZVPlayerView::ZVPlayerView(ZVPlayer &player, QWidget *parent)
    : QWidget(parent)
    , _player(player)
    , _spinner(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("playerView"));
    setMouseTracking(true);
    setFont(zvSystemFont(kFontSize));
    _refreshTimer.setInterval(kRefreshMilliseconds);
    connect(&_refreshTimer, &QTimer::timeout, this, [this] { updateDurationLayers(); });

    _spinner->setStartValue(0.0);
    // One clockwise turn (y runs down here).
    _spinner->setEndValue(360.0);
    _spinner->setDuration(kSpinMilliseconds);
    connect(_spinner, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Once the turn is over paintEvent() chooses the playlist image again; this repaint is what
    // brings it back, as no further value change follows.
    connect(_spinner, &QVariantAnimation::finished, this, [this] { update(); });

    // Registered for this player object, with the tokens kept for the destructor.
    auto &center = zv::NotificationCenter::defaultCenter();
    _observers.append(center.addObserver(playbackDidStartNotification, &_player, this,
                                         [this](const zv::Notification &) { playbackDidStart(); }));
    _observers.append(center.addObserver(playbackDidStopNotification, &_player, this,
                                         [this](const zv::Notification &) { playbackDidStop(); }));
}

ZVPlayerView::~ZVPlayerView()
{
    // The handlers capture this, so they must be gone before the view is.
    for (zv::ObserverToken token : std::as_const(_observers))
        zv::NotificationCenter::defaultCenter().removeObserver(token);
}

void ZVPlayerView::setCurrentTrack(const ZVTrackPtr &track)
{
    _currentTrack = track;
    update();
}

QString ZVPlayerView::textForTrack(const ZVTrackPtr &track)
{
    if (!track)
        return {};
    const QString performers = ZVPerformer::formatPerformers(track->performers(), QString());
    const QString mix = track->mixName();
    // The strings go into one arg() call, which fills all places in a single pass: a "%2" inside a
    // performer's name stays as it is instead of being replaced by the next argument.
    if (mix.isEmpty())
        return tr("%1 - %2").arg(performers, track->name());
    return tr("%1 - %2 (%3)").arg(performers, track->name(), mix);
}

QString ZVPlayerView::formatTime(double seconds)
{
    // Fractions are cut off, so 65.9 gives 65 and "1:05". Minutes are not split into hours: 3600
    // gives "60:00". A NaN fails the comparison and counts as 0.
    const qint64 whole = seconds > 0 ? qint64(std::floor(seconds)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// --- playback

void ZVPlayerView::playbackDidStart()
{
    setCurrentTrack(_player.currentTrack());
    _started = true;
    if (!_refreshTimer.isActive())
        _refreshTimer.start();
    updateDurationLayers();
    // The pointer may already be over the new text.
    setHoveringName(nameRect().contains(mapFromGlobal(QCursor::pos())) && underMouse());
}

void ZVPlayerView::playbackDidStop()
{
    // The texts keep the values of the last refresh, and _started stays set, so the bar, times and
    // buttons remain on show.
    _refreshTimer.stop();
}

void ZVPlayerView::updateDurationLayers()
{
    // Both times are rounded down on their own: at 65.5 of 200 seconds the texts are "1:05" and
    // "-2:14" (134.5 left), which add up to one second less than the whole. The minus is left out
    // only when exactly nothing remains.
    const double current = _player.currentTime();
    const double remaining = _player.duration() - current;
    _elapsedText = formatTime(current);
    _remainingText = remaining == 0 ? formatTime(0) : QStringLiteral("-") + formatTime(remaining);
    update();
}

// --- spinner

void ZVPlayerView::animateProgress(bool endless)
{
    if (_spinner->state() == QAbstractAnimation::Running)
        return;
    // The loop count also tells stopAnimatingProgress() which kind of spin is running: negative
    // means endless, 1 a single turn. It is set only while the spinner is at rest, so a running
    // spin keeps its kind.
    _spinner->setLoopCount(endless ? -1 : 1);
    _spinner->start();
}

void ZVPlayerView::stopAnimatingProgress()
{
    if (_spinner->state() == QAbstractAnimation::Running && _spinner->loopCount() < 0)
        _spinner->stop();
    update();
}

bool ZVPlayerView::isAnimatingProgress() const
{
    return _spinner->state() == QAbstractAnimation::Running;
}

// --- events

QRect ZVPlayerView::nameRect() const
{
    const Layout rects = layout(size());
    const QString text = textForTrack(_currentTrack);
    // An empty rectangle contains no point, so without a text there is nothing to hover over or
    // click.
    if (text.isEmpty())
        return {};
    const QFontMetrics metrics(font());
    // Text wider than the details area gets that area's full width, and paintName() shortens it to
    // fit. The same rectangle serves for drawing, hovering and clicking.
    const int width = std::min(metrics.horizontalAdvance(text), rects.details.width());
    return QRect(rects.details.x() + (rects.details.width() - width) / 2,
                 rects.nameBottom - metrics.height(), width, metrics.height());
}

void ZVPlayerView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Layout rects = layout(size());
    const QPoint point = event->position().toPoint();
    if (_started && rects.buy.contains(point)) {
        // Set before the track is looked up: with no current track no menu opens, the button just
        // shows as pressed, and mouseReleaseEvent() lets it go.
        _buyPressed = true;
        _buyHighlighted = true;
        update();
        const ZVTrackPtr track = _player.currentTrack();
        if (!track)
            return;
        QMenu *menu = ZVServices::crateMenu(
            track, this, [this](const std::shared_ptr<zv::ManagedObject> &crate) {
                addTrackToCrate(crate);
            });
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // While the menu is open the button stays highlighted; hiding the menu, with or without a
        // choice, releases it. _buyMenu is a QPointer and turns null by itself when the menu is
        // deleted.
        connect(menu, &QMenu::aboutToHide, this, [this] { releaseBuyButton(); });
        _buyMenu = menu;
        menu->popup(event->globalPosition().toPoint());
        return;
    }
    if (_started && rects.info.contains(point)) {
        _playlistPressed = true;
        _playlistHighlighted = true;
        update();
        return;
    }
    if (nameRect().contains(point)) {
        if (_currentTrack)
            ZVServices::showRelease(_currentTrack->releaseInfo(), nullptr, true);
        return;
    }
    if (_started && rects.showsTimes && rects.progress.contains(point)) {
        // A duration of 0 gives no position to seek to, and at a display width of exactly 200 the
        // bar is shown with width 0, which would be a division by zero below.
        const double duration = _player.duration();
        if (duration == 0 || rects.progress.width() <= 0)
            return;
        // In a display 400 wide a click at x = 150 gives (150 - 100) / 200 = 0.25, which is 60
        // seconds into a track of 240.
        const double fraction = double(point.x() - rects.progress.x()) / rects.progress.width();
        _player.setTime(duration * fraction);
        // While playing, the refresh timer picks up the new position within 250 ms; otherwise that
        // timer may be at rest and the texts have to be renewed here.
        if (!_player.isPlaying())
            updateDurationLayers();
    }
}

void ZVPlayerView::mouseMoveEvent(QMouseEvent *event)
{
    const Layout rects = layout(size());
    const QPoint point = event->position().toPoint();
    // As with an ordinary push button, dragging off clears the highlight and dragging back
    // restores it. An open menu keeps the highlight whatever the pointer does.
    if (_buyPressed && !_buyMenu) {
        _buyHighlighted = rects.buy.contains(point);
        update();
    }
    if (_playlistPressed) {
        _playlistHighlighted = rects.info.contains(point);
        update();
    }
    setHoveringName(nameRect().contains(point));
}

void ZVPlayerView::mouseReleaseEvent(QMouseEvent *event)
{
    if (_buyPressed && !_buyMenu)
        releaseBuyButton();
    if (_playlistPressed) {
        // The pressed state is cleared before the signal goes out, so a slot that opens a window
        // finds the button already released. Letting go outside the button emits nothing.
        _playlistPressed = false;
        _playlistHighlighted = false;
        update();
        if (layout(size()).info.contains(event->position().toPoint()))
            Q_EMIT playlistButtonClicked();
    }
}

void ZVPlayerView::wheelEvent(QWheelEvent *event)
{
    // Both kinds of device are brought to one unit: a wheel notch of 120 gives 1, and so do 10
    // touchpad pixels. One pixel gives 0.1, which does not exceed the threshold; two do.
    const QPointF delta = event->pixelDelta().isNull()
                              ? QPointF(event->angleDelta()) / kAnglePerDelta
                              : QPointF(event->pixelDelta()) / kPixelsPerDelta;
    // Only one axis counts per event, the vertical one first, and each event scans by the same
    // kScanAmount however large its delta. Positive y scans forward, positive x backward.
    if (std::abs(delta.y()) > kScrollThreshold) {
        delta.y() > 0 ? _player.scanForward(kScanAmount) : _player.scanBackward(kScanAmount);
    } else if (std::abs(delta.x()) > kScrollThreshold) {
        delta.x() > 0 ? _player.scanBackward(kScanAmount) : _player.scanForward(kScanAmount);
    }
    event->accept();
}

void ZVPlayerView::leaveEvent(QEvent *event)
{
    setHoveringName(false);
    QWidget::leaveEvent(event);
}

void ZVPlayerView::setHoveringName(bool hovering)
{
    // Called for every mouse move, so an unchanged state must not cause a repaint each time.
    if (hovering == _hoveringName)
        return;
    _hoveringName = hovering;
    if (hovering)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

void ZVPlayerView::addTrackToCrate(const std::shared_ptr<zv::ManagedObject> &crate)
{
    // Without a current track nothing is added, but the button is released all the same.
    if (const ZVTrackPtr track = _player.currentTrack())
        ZVServices::addToCrate(crate, track);
    releaseBuyButton();
}

void ZVPlayerView::releaseBuyButton()
{
    _buyPressed = false;
    _buyHighlighted = false;
    update();
}

// --- drawing

void ZVPlayerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    zv::drawThreePartImage(painter, rect(), image(QStringLiteral("player_display_left")),
                           image(QStringLiteral("player_display_fill")),
                           image(QStringLiteral("player_display_right")), Qt::Horizontal);
    const Layout rects = layout(size());
    paintName(painter, rects);
    if (!_started)
        return;
    paintProgress(painter, rects);
    paintButton(
        painter, rects.buy,
        image(_buyHighlighted ? QStringLiteral("buy_highlighted_13") : QStringLiteral("buy_13")));
    // A spin takes precedence over the highlight, and the rotation is 0 unless it runs.
    const bool spinning = isAnimatingProgress();
    const QString info = spinning               ? QStringLiteral("playlist_progress_13")
                         : _playlistHighlighted ? QStringLiteral("playlist_highlighted_13")
                                                : QStringLiteral("playlist_13");
    paintButton(painter, rects.info, image(info),
                spinning ? _spinner->currentValue().toDouble() : 0);
}

void ZVPlayerView::paintName(QPainter &painter, const Layout &rects)
{
    const QString text = textForTrack(_currentTrack);
    if (text.isEmpty())
        return;
    QFont textFont = font();
    textFont.setUnderline(_hoveringName);
    painter.setFont(textFont);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(textFont);
    const QRect frame = nameRect();
    // Shortened in the middle, so the start of the performers and the end of the mix stay
    // readable.
    painter.drawText(frame, Qt::AlignCenter,
                     metrics.elidedText(text, Qt::ElideMiddle, rects.details.width()));
}

void ZVPlayerView::paintProgress(QPainter &painter, const Layout &rects)
{
    if (!rects.showsTimes)
        return;
    // Smoothing is off only for the bar, to keep its edges sharp; restore() turns it back on
    // before the times are drawn.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so moving the path in by 1 keeps the outline
    // within the bar's rectangle.
    painter.drawRect(QRectF(rects.progress).adjusted(1, 1, -1, -1));
    const double duration = _player.duration();
    // Only while the duration is known: no fill of an unknown (or zero) length.
    if (_player.currentTrack() && duration > 0) {
        // The clamp keeps the fill inside the bar should the player's time run past the duration.
        // At 60 of 240 seconds a bar 200 wide is filled for 50 points.
        const double fraction = std::clamp(_player.currentTime() / duration, 0.0, 1.0);
        painter.fillRect(QRectF(rects.progress.x(), rects.progress.y(),
                                rects.progress.width() * fraction, rects.progress.height()),
                         Qt::black);
    }
    painter.restore();

    QFont timeFont = font();
    timeFont.setUnderline(false);
    painter.setFont(timeFont);
    painter.setPen(Qt::black);
    // The elapsed time ends just before the bar, the remaining time starts just after it.
    painter.drawText(rects.elapsed.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                     _elapsedText);
    painter.drawText(rects.remaining.adjusted(0, 0, 8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     _remainingText);
}

void ZVPlayerView::paintButton(QPainter &painter, const QRect &rect, const QImage &picture,
                               qreal rotation)
{
    if (picture.isNull())
        return;
    painter.save();
    // Moves the origin to the button's middle so that the spinner turns in place. The QRectF
    // centre is exact: a button 13 wide at x = 10 has it at 16.5, where QRect::center() would give
    // 16.
    painter.translate(QRectF(rect).center());
    painter.rotate(rotation);
    painter.drawImage(
        QRectF(-rect.width() / 2.0, -rect.height() / 2.0, rect.width(), rect.height()), picture);
    painter.restore();
}
