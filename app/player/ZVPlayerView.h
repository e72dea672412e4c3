#pragma once

#include "ZVModelTypes.h"

#include "foundation/NotificationCenter.h"

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <memory>

class QAction;
class QVariantAnimation;
class ZVPlayer;

namespace zv {
class ManagedObject;
}

// The player display in the centre of the title bar: the shown track's performers, name and
// mix, a progress bar with the elapsed and remaining times, a buy button that adds the track
// to a crate and a playlist button that opens the playlist window and doubles as the
// spinner of the player controller's queue. Clicking the bar seeks, the wheel scans,
// clicking the text opens the track's release. Before the first start only the background
// shows; from then on the bar, times and buttons stay. Refreshed every 0.25 s from a start to
// the next stop. Main thread only.
class ZVPlayerView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRefreshMilliseconds = 250;
    static constexpr double kScanAmount = 2.0;
    static constexpr double kScrollThreshold = 0.1;
    static constexpr int kSpinMilliseconds = 1000;

    // Where each piece goes for a display of that size (top-down; the bar, the times and the
    // buttons whether shown or not). The track text is centred in `details`, no wider than
    // it, its bottom at `nameBottom`.
    struct Layout
    {
        QRect details;
        int nameBottom = 0;
        QRect progress;
        QRect elapsed;
        QRect remaining;
        QRect buy;
        QRect info;
        // A display too narrow for the bar hides the bar and both times.
        bool showsTimes = true;
    };
    static Layout layout(const QSize &size);

    explicit ZVPlayerView(ZVPlayer &player, QWidget *parent = nullptr);
    ~ZVPlayerView() override;

    // The track shown: the player's current track at the last start.
    ZVTrackPtr currentTrack() const { return _currentTrack; }
    void setCurrentTrack(const ZVTrackPtr &track);
    // The track text: "performers - name (mix)", or "performers - name" without a mix.
    static QString textForTrack(const ZVTrackPtr &track);

    // Whether a start has been seen (the bar, times and buttons show).
    bool hasStarted() const { return _started; }
    bool isRefreshing() const { return _refreshTimer.isActive(); }
    QString elapsedText() const { return _elapsedText; }
    QString remainingText() const { return _remainingText; }
    // The track text's frame as last laid out, and whether the pointer is over it.
    QRect nameRect() const;
    bool isHoveringName() const { return _hoveringName; }
    bool isBuyHighlighted() const { return _buyHighlighted; }
    bool isPlaylistHighlighted() const { return _playlistHighlighted; }
    // The crate menu of the buy button while it is open.
    QMenu *buyMenu() const { return _buyMenu; }

    // Refreshes the bar and the times from the player.
    void updateDurationLayers();
    // "%1M:%S" of a number of seconds (1:05); negative amounts count as 0.
    static QString formatTime(double seconds);

    // Turns the playlist button into a spinner: endless until stopAnimatingProgress,
    // otherwise one turn. Nothing when it already spins.
    void animateProgress(bool endless);
    // Stops an endless spinner; a single turn is left to finish.
    void stopAnimatingProgress();
    bool isAnimatingProgress() const;

Q_SIGNALS:
    // The playlist button was released inside itself.
    void playlistButtonClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void playbackDidStart();
    void playbackDidStop();
    // The buy menu's items: the player's current track into the item's crate.
    void addTrackToCrate(const std::shared_ptr<zv::ManagedObject> &crate);
    void releaseBuyButton();
    void setHoveringName(bool hovering);
    void paintName(QPainter &painter, const Layout &rects);
    void paintProgress(QPainter &painter, const Layout &rects);
    void paintButton(QPainter &painter, const QRect &rect, const QImage &image, qreal rotation = 0);

    ZVPlayer &_player;
    ZVTrackPtr _currentTrack;
    bool _started = false;
    bool _hoveringName = false;
    bool _buyHighlighted = false;
    bool _playlistHighlighted = false;
    bool _buyPressed = false;
    bool _playlistPressed = false;
    QString _elapsedText = QStringLiteral("0:00");
    QString _remainingText = QStringLiteral("0:00");
    QTimer _refreshTimer;
    QPointer<QMenu> _buyMenu;
    QVariantAnimation *_spinner;
    QList<zv::ObserverToken> _observers;
};
