/*
 * Shows one release as a cover with a caption, a play button that fades in under the mouse, and a
 * playback indicator in the same place. Mouse events drive the button; playback notifications and
 * the tile's own play() drive the indicator, which twinkles from the click until playback of this
 * release is reported. Both overlays work through a glow effect whose opacity or intensity is
 * animated, with a flag for each recording whether it counts as shown. Child geometry is computed
 * from the tile's width, and the frame colour is worked out at each painting.
 */
#include "ZVUsersBoughtReleaseView.h"

#include "ImageNamed.h"
#include "ListResources.h"
#include "ZVGlowEffect.h"
#include "ZVHyperlinkButton.h"
#include "ZVImageView.h"
#include "ZVItemState.h"
#include "ZVListSupport.h"
#include "ZVPlayerNotifications.h"
#include "ZVRelease.h"
#include "ZVServices.h"
#include "ZVTextStyle.h"
#include "ZVTheme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QToolButton>

namespace {

// Matches the 60 by 60 size the controller requests for covers.
constexpr int kImageSide = 60;
constexpr int kImageTop = 8;
constexpr int kButtonSide = 24;
constexpr int kFadeMs = 200;
constexpr int kPulseMs = 500;

// These names also serve as state: indicatorState() compares the current name with them to tell
// the indicator's phases apart.
constexpr QLatin1StringView kPlayImage{"release_play_24"};
constexpr QLatin1StringView kPlayingImage{"release_playing_indicator_24"};
constexpr QLatin1StringView kQueuedImage{"release_queued_indicator_24"};

QPixmap pixmapNamed(const QString &name)
{
    return QPixmap::fromImage(zvImageNamed(name));
}

} // namespace

ZVUsersBoughtReleaseView::ZVUsersBoughtReleaseView(QWidget *parent)
    : QWidget(parent)
{
    zvInitListResources();
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent() could not
    // react to hovering.
    setMouseTracking(true);

    _imageView = new ZVImageView(this);
    // Lets mouse moves over the cover reach the tile, which decides there whether to show the play
    // button.
    _imageView->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *playButton = new QToolButton(this);
    playButton->setAutoRaise(true);
    playButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: none; }"));
    QIcon icon;
    icon.addPixmap(pixmapNamed(kPlayImage), QIcon::Normal);
    icon.addPixmap(pixmapNamed(QStringLiteral("release_play_pressed_24")), QIcon::Active);
    playButton->setIcon(icon);
    playButton->setIconSize(QSize(kButtonSide, kButtonSide));
    // The pressed picture is set by hand while the button is held, and the released handler puts
    // the normal one back.
    connect(playButton, &QToolButton::pressed, playButton, [playButton] {
        playButton->setIcon(QIcon(pixmapNamed(QStringLiteral("release_play_pressed_24"))));
    });
    connect(playButton, &QToolButton::released, playButton,
            [playButton] { playButton->setIcon(QIcon(pixmapNamed(kPlayImage))); });
    connect(playButton, &QToolButton::clicked, this, [this] { play(); });
    _playButton = playButton;
    _playButtonEffect = new ZVGlowEffect(_playButton);
    _playButtonEffect->setOpacity(0);
    _playButton->setGraphicsEffect(_playButtonEffect);
    _playButton->hide();

    _playbackIndicator = new QLabel(this);
    _playbackIndicator->setScaledContents(true);
    _playbackIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    setIndicatorImage(kPlayingImage);
    _indicatorEffect = new ZVGlowEffect(_playbackIndicator);
    _indicatorEffect->setOpacity(0);
    _playbackIndicator->setGraphicsEffect(_indicatorEffect);
    _playbackIndicator->hide();

    _labelButton = new ZVHyperlinkButton(this);
    _labelButton->setTextColour(Qt::white);
    _labelButton->setFont(zvBoldFont(_labelButton->font(), 11));
    _labelButton->setAlignment(Qt::AlignCenter);
    connect(_labelButton, &QAbstractButton::clicked, this, [this] { showReleaseDetails(); });

    // Needs all the children to exist, as it places each of them.
    layoutSubviews();

    _observers += ZVListSupport::observePlayback(this, [this](const zv::Notification &n) {
        if (n.name == playbackDidStartNotification)
            playbackDidStart();
        else
            playbackDidStop(n);
    });
    // The stored relevance goes back to 0 before the repaint, because frameColour() reads it while
    // painting.
    _observers.append(ZVListSupport::observeOfInterestCriteria(this, [this] {
        if (_releaseInfo)
            ZVItemState::setRelevance(*_releaseInfo, 0);
        update();
    }));
    _observers.append(zv::NotificationCenter::defaultCenter().addObserver(
        ZVThemeDidChangeNotification, nullptr, this,
        [this](const zv::Notification &) { update(); }));
}

ZVUsersBoughtReleaseView::~ZVUsersBoughtReleaseView()
{
    // The callbacks use this tile, so they are removed before it is destroyed.
    ZVListSupport::removeObservers(_observers);
}

void ZVUsersBoughtReleaseView::setReleaseInfo(const ZVReleasePtr &release)
{
    // Setting the same release again does nothing, so a cover that arrives later has to be shown
    // through updateImage().
    if (release == _releaseInfo)
        return;
    _releaseInfo = release;
    _labelButton->setText(release ? release->name() : QString());
    _labelButton->setToolTip(release ? release->copyText() : QString());
    updateImage();
    // The caption's size hint depends on its text, so the caption must be placed again.
    layoutSubviews();
    update();
}

void ZVUsersBoughtReleaseView::updateImage()
{
    _imageView->setImage(_releaseInfo ? _releaseInfo->displayImage() : QImage());
}

// --- actions

void ZVUsersBoughtReleaseView::play()
{
    // The action runs first, and the indicator then twinkles without waiting for a notification.
    // playbackDidStart() ends the twinkling.
    if (_playAction)
        _playAction(this);
    hidePlayButton();
    startPlaybackIndicatorTwinkling();
}

void ZVUsersBoughtReleaseView::showReleaseDetails()
{
    ZVServices::showRelease(_releaseInfo, nullptr, true);
}

// --- overlays

void ZVUsersBoughtReleaseView::fade(QWidget *view, ZVGlowEffect *effect, qreal to)
{
    // No start value is set, so the fade begins at the effect's current opacity. Starting it also
    // stops a fade still running on the same effect, so a quick move in and out does not leave two
    // competing.
    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(kFadeMs);
    animation->setEndValue(to);
    QPointer<QWidget> guarded(view);
    connect(animation, &QPropertyAnimation::finished, this, [guarded, effect] {
        // A fade-out that ended hides the view; a fade-in changes nothing more.
        if (guarded && effect->opacity() < 0.1)
            guarded->hide();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZVUsersBoughtReleaseView::showPlayButton()
{
    // Mouse moves call this repeatedly; the flag keeps the fade from restarting each time. A
    // release that is playing gets no play button, since the indicator occupies that place.
    if (_playButtonShown || (_releaseInfo && ZVItemState::isPlaying(*_releaseInfo)))
        return;
    _playButtonShown = true;
    _playButtonEffect->setOpacity(0);
    _playButton->show();
    // The indicator was created later and would otherwise lie above the button.
    _playButton->raise();
    fade(_playButton, _playButtonEffect, 1);
}

void ZVUsersBoughtReleaseView::fadeOut(bool &shown, QWidget *view, ZVGlowEffect *effect)
{
    if (!shown)
        return;
    // Cleared when the fade starts, not when it ends, so further calls during the 200 ms do
    // nothing and isPlayButtonShown() already returns false.
    shown = false;
    fade(view, effect, 0);
}

void ZVUsersBoughtReleaseView::hidePlayButton()
{
    fadeOut(_playButtonShown, _playButton, _playButtonEffect);
}

void ZVUsersBoughtReleaseView::showPlaybackIndicator()
{
    if (_indicatorShown)
        return;
    _indicatorShown = true;
    _indicatorEffect->setOpacity(0);
    _playbackIndicator->show();
    _indicatorEffect->setOpacity(1);
}

void ZVUsersBoughtReleaseView::hidePlaybackIndicator()
{
    fadeOut(_indicatorShown, _playbackIndicator, _indicatorEffect);
}

void ZVUsersBoughtReleaseView::startPlaybackIndicatorTwinkling()
{
    setIndicatorImage(kPlayImage);
    // An earlier twinkle is stopped first, so that two groups never drive the same intensity.
    if (_twinkle)
        _twinkle->stop();
    // 0 to 1.5 in 0.5 s, eased, back again, without end.
    auto *group = new QSequentialAnimationGroup(this);
    for (const auto &[from, to] : {std::pair{0.0, 1.5}, std::pair{1.5, 0.0}}) {
        auto *step = new QPropertyAnimation(_indicatorEffect, "intensity", group);
        step->setDuration(kPulseMs);
        step->setStartValue(from);
        step->setEndValue(to);
        step->setEasingCurve(QEasingCurve::InOutQuad);
        group->addAnimation(step);
    }
    group->setLoopCount(-1);
    _twinkle = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
    showPlaybackIndicator();
}

void ZVUsersBoughtReleaseView::stopPlaybackIndicatorTwinkling()
{
    setIndicatorImage(kPlayingImage);
    if (_twinkle)
        _twinkle->stop();
    // Stopping leaves the intensity wherever the pulse had got to, so it is reset by hand.
    _indicatorEffect->setIntensity(0);
}

void ZVUsersBoughtReleaseView::setIndicatorImage(const QString &name)
{
    // The name is kept beside the pixmap because indicatorState() relies on it.
    _indicatorImageName = name;
    _playbackIndicator->setPixmap(pixmapNamed(name));
}

bool ZVUsersBoughtReleaseView::isPlayButtonShown() const
{
    return _playButtonShown;
}

ZVUsersBoughtReleaseView::IndicatorState ZVUsersBoughtReleaseView::indicatorState() const
{
    // The order matters: a hidden indicator keeps its last image, so the flag is tested first.
    // Twinkling needs both an animation group and the play image; whatever is neither that nor
    // queued counts as playing.
    if (!_indicatorShown)
        return IndicatorState::Hidden;
    if (_twinkle && _indicatorImageName == kPlayImage)
        return IndicatorState::Twinkling;
    if (_indicatorImageName == kQueuedImage)
        return IndicatorState::Queued;
    return IndicatorState::Playing;
}

// --- playback

void ZVUsersBoughtReleaseView::playbackDidStart()
{
    if (_releaseInfo && ZVItemState::isPlaying(*_releaseInfo)) {
        showPlaybackIndicator();
        QPointer<ZVUsersBoughtReleaseView> self(this);
        // Deferred to the next turn of the event loop. If the notification arrives while play() is
        // still inside its action, play() starts the twinkling afterwards, and an immediate stop
        // would come too early to end it.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->stopPlaybackIndicatorTwinkling();
        });
    } else {
        hidePlaybackIndicator();
    }
}

void ZVUsersBoughtReleaseView::playbackDidStop(const zv::Notification &)
{
    // A stop reported while something is playing changes nothing here. Otherwise the tile whose
    // release is still the current one switches to the queued image, without a glow.
    if (ZVServices::isPlaying())
        return;
    if (_releaseInfo && ZVItemState::isPlaying(*_releaseInfo)) {
        if (_twinkle)
            _twinkle->stop();
        _indicatorEffect->setIntensity(0);
        setIndicatorImage(kQueuedImage);
    }
}

// --- geometry and drawing

QRect ZVUsersBoughtReleaseView::rectForImage() const
{
    // In a tile 100 wide the cover starts at x 20 and y 8. The other rectangles derive from this
    // one, so moving the cover moves them too.
    return QRect((width() - kImageSide) / 2, kImageTop, kImageSide, kImageSide);
}

QRect ZVUsersBoughtReleaseView::rectForImageBorder() const
{
    return rectForImage().adjusted(-3, -3, 3, 3);
}

QRect ZVUsersBoughtReleaseView::rectForPlayButton() const
{
    // QRect::center() rounds down for even sizes, hence the + 1. With the cover at 20, 8 the
    // centre is 49, 37 and the button starts at 38, 26, leaving 18 on every side.
    const QRect image = rectForImage();
    return QRect(image.center().x() - kButtonSide / 2 + 1, image.center().y() - kButtonSide / 2 + 1,
                 kButtonSide, kButtonSide);
}

QRect ZVUsersBoughtReleaseView::rectForLabelButton() const
{
    // A caption as wide as the tile or wider is cut to leave 2 on each side: in a tile 100 wide it
    // becomes 96 and starts at x 2. Its top is 8 + 60 + 5 = 73.
    QSize size = _labelButton->sizeHint();
    if (size.width() >= width())
        size.setWidth(width() - 4);
    const QRect image = rectForImage();
    return QRect((width() - size.width()) / 2, image.y() + image.height() + 5, size.width(),
                 size.height());
}

void ZVUsersBoughtReleaseView::layoutSubviews()
{
    _imageView->setGeometry(rectForImage());
    _playButton->setGeometry(rectForPlayButton());
    _playbackIndicator->setGeometry(rectForPlayButton());
    _labelButton->setGeometry(rectForLabelButton());
}

QColor ZVUsersBoughtReleaseView::frameColour() const
{
    // An invalid theme colour falls back to the default highlight, so a marked release does not
    // lose its frame.
    if (_releaseInfo && ZVItemState::relevance(*_releaseInfo) == 2) {
        const QColor colour = ZVTheme::theme().ofInterestHighlightColour();
        return colour.isValid() ? colour : ZVTheme::defaultOfInterestHighlightColour();
    }
    return Qt::black;
}

void ZVUsersBoughtReleaseView::paintEvent(QPaintEvent *)
{
    // The cover's frame: 2 points wide, 1 point away from the cover.
    QPainter painter(this);
    QPainterPath frame;
    // The area inside both rectangles counts twice and stays unfilled, leaving just the ring
    // between them. For a cover at 20, 8 the outer one is 66 wide from 17, 5 and the inner one 62
    // wide from 19, 7.
    frame.setFillRule(Qt::OddEvenFill);
    const QRect border = rectForImageBorder();
    frame.addRect(border);
    frame.addRect(border.adjusted(2, 2, -2, -2));
    painter.fillPath(frame, frameColour());
}

void ZVUsersBoughtReleaseView::resizeEvent(QResizeEvent *)
{
    // The cover is centred by width, so every child moves when the tile is resized.
    layoutSubviews();
}

void ZVUsersBoughtReleaseView::mouseMoveEvent(QMouseEvent *event)
{
    if (rectForImage().contains(event->position().toPoint()))
        showPlayButton();
    else
        hidePlayButton();
    QWidget::mouseMoveEvent(event);
}

void ZVUsersBoughtReleaseView::leaveEvent(QEvent *event)
{
    // The pointer can leave the tile without a last move outside the cover, so the button is
    // hidden here as well.
    hidePlayButton();
    QWidget::leaveEvent(event);
}
