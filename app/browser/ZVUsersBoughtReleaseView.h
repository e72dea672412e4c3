#pragma once

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QPropertyAnimation;
class QSequentialAnimationGroup;
class ZVGlowEffect;
class ZVHyperlinkButton;
class ZVImageView;

// One tile of the "Users Also Bought" panel: a release's 60 x 60 cover in a thin frame (in
// the of-interest colour when the release is of interest), its name as a link under it, a
// play button that fades in while the mouse is over the cover, and a playback indicator
// over the cover: pulsing after the play button was clicked, steady once the release plays,
// "queued" while the player stopped on it. Main thread only.
class ZVUsersBoughtReleaseView : public QWidget
{
    Q_OBJECT

public:
    enum class IndicatorState { Hidden, Twinkling, Playing, Queued };

    explicit ZVUsersBoughtReleaseView(QWidget *parent = nullptr);
    ~ZVUsersBoughtReleaseView() override;

    ZVReleasePtr releaseInfo() const { return _releaseInfo; }
    // A different release: stored, the caption titled with its name, the cover shown.
    void setReleaseInfo(const ZVReleasePtr &release);
    // The cover now on the release ("displayImage") is shown.
    void updateImage();

    // Sent (with the tile) when the play button is clicked.
    void setPlayAction(std::function<void(ZVUsersBoughtReleaseView *)> action)
    {
        _playAction = std::move(action);
    }

    // Actions of the play button and the caption.
    void play();
    void showReleaseDetails();

    void showPlayButton();
    void hidePlayButton();
    void showPlaybackIndicator();
    void hidePlaybackIndicator();
    void startPlaybackIndicatorTwinkling();
    void stopPlaybackIndicatorTwinkling();

    // Geometry, in the tile's coordinates.
    QRect rectForImage() const;
    QRect rectForImageBorder() const;
    QRect rectForPlayButton() const;
    QRect rectForLabelButton() const;
    void layoutSubviews();

    // The state of the overlays (a fade in progress counts as its end state).
    bool isPlayButtonShown() const;
    IndicatorState indicatorState() const;
    QColor frameColour() const;
    ZVHyperlinkButton *labelButton() const { return _labelButton; }
    ZVImageView *imageView() const { return _imageView; }

    QSize sizeHint() const override { return QSize(112, 96); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void fade(QWidget *view, ZVGlowEffect *effect, qreal to);
    // Fades a shown overlay out; shown goes false at once.
    void fadeOut(bool &shown, QWidget *view, ZVGlowEffect *effect);
    void setIndicatorImage(const QString &name);
    void playbackDidStart();
    void playbackDidStop(const zv::Notification &notification);

    ZVImageView *_imageView = nullptr;
    QLabel *_playbackIndicator = nullptr;
    QAbstractButton *_playButton = nullptr;
    ZVHyperlinkButton *_labelButton = nullptr;
    ZVGlowEffect *_playButtonEffect = nullptr;
    ZVGlowEffect *_indicatorEffect = nullptr;
    QPointer<QSequentialAnimationGroup> _twinkle;
    QString _indicatorImageName;
    bool _playButtonShown = false;
    bool _indicatorShown = false;
    std::function<void(ZVUsersBoughtReleaseView *)> _playAction;
    ZVReleasePtr _releaseInfo;
    QList<zv::ObserverToken> _observers;
};
