#pragma once

#include "ZVModelTypes.h"
#include "ZVPlayerPendingItem.h"
#include "ZVPlaylistDelegate.h"

#include "ZVAccessorDelegate.h"
#include "ZVServices.h"

#include <QAbstractButton>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSlider>

#include <memory>

class QWidget;
class ZVAccessor;
class ZVPlayer;
class ZVPlayerContentProvider;
class ZVPlayerView;
class ZVPlaylist;

// The one player controller: it turns requests to play or queue store items into playlist
// rows through a queue that first fetches the tracks of releases and charts, goes on through
// the list playback started from when the playlist runs out (continuous playback), answers
// the transport actions, and shows the playing state in its play button and the window icon.
// Main thread only.
//
// The transport controls and the player display are made on first request and handed over:
// the caller reparents them and their new parent owns them (the controller keeps only back
// references). A view that has been destroyed is made again on the next request.
//
// It is the interface kit's player service: item tables hand it their providers.
class ZVPlayerController : public QObject,
                           public ZVPlayerService,
                           public ZVAccessorDelegate,
                           public ZVPlaylistDelegate
{
    Q_OBJECT

public:
    static inline const QString kScanningAmountKey = QStringLiteral("playerScanningAmount");
    static inline const QString kContinuousPlaybackKey = QStringLiteral("playerContinuousPlayback");
    static constexpr int kButtonSize = 35;
    static constexpr int kVolumeStep = 10;

    // Made on first use, on the shared player; lives for the rest of the process.
    static ZVPlayerController &sharedInstance();

    // A controller on that player (tests); it owns its playlist.
    explicit ZVPlayerController(ZVPlayer &player, QObject *parent = nullptr);
    ~ZVPlayerController() override;

    ZVPlayer &player() const { return _player; }
    ZVPlaylist &playlist() const { return *_playlist; }

    // The transport buttons and the volume slider, placed at the left of the title bar.
    QWidget *playerControlView();
    // The player display's container, placed in the centre of the title bar.
    QWidget *playerContainerView();
    // The display inside the container (made with it).
    ZVPlayerView *playerView();
    // Null until the control view has been made.
    QAbstractButton *playbackButton() const { return _playbackButton; }
    QAbstractButton *forwardButton() const { return _forwardButton; }
    QAbstractButton *backwardButton() const { return _backwardButton; }
    QSlider *volumeSlider() const { return _volumeSlider; }
    // The image names the play button and the window icon show now.
    QString playbackImageName() const { return _playbackImageName; }
    QString applicationIconName() const { return _applicationIconName; }

    // The provider's first selected item is queued to play; the provider becomes current.
    void playContentFromProvider(const std::shared_ptr<ZVPlayerContentProvider> &provider);
    // The provider's selected items are queued without playing; the provider becomes current.
    void addContentToPlaylistFromProvider(const std::shared_ptr<ZVPlayerContentProvider> &provider);
    std::shared_ptr<ZVPlayerContentProvider> currentContentProvider() const
    {
        return _currentContentProvider;
    }
    // The item last taken from the current provider.
    ZVItemPtr currentContent() const { return _currentContent; }

    // ZVPlayerService
    void play(const std::shared_ptr<ZVPlayerContentProvider> &provider) override
    {
        playContentFromProvider(provider);
    }
    void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider) override
    {
        addContentToPlaylistFromProvider(provider);
    }
    bool isPlaying() const override;
    // Whether a request waits in the queue or for the store.
    bool isProcessingPendingItems() const { return _isProcessingPendingItems; }
    qsizetype pendingItemCount() const { return _pendingItems.size(); }

    // Play/pause: pauses a playing sample, else resumes a paused one, else starts the item
    // table that has the focus in the active window.
    void playbackClicked(QObject *sender = nullptr) override;
    void forwardClicked(QObject *sender = nullptr);
    // Back to the sample's start point (1 s in) when more than 1.5 s have played since it,
    // else the previous playlist track.
    void backwardsClicked(QObject *sender = nullptr);
    // The playlist window, centred; next to the pointer (the display's playlist button).
    void showPlaylist(QObject *sender = nullptr);
    void showPlaylistForEvent(QObject *sender = nullptr);
    void playPrevious(QObject *sender = nullptr);
    void playNextRelease(QObject *sender = nullptr);
    void scanForward(QObject *sender = nullptr);
    void scanBackward(QObject *sender = nullptr);
    void volumeUp(QObject *sender = nullptr);
    void volumeDown(QObject *sender = nullptr);
    void volumeChanged(QObject *sender = nullptr);

    // ZVPlaylistDelegate
    void playlistDidStart(ZVPlaylist *playlist, const ZVTrackPtr &track) override;
    void playlistDidFinish(ZVPlaylist *playlist) override;

    // ZVAccessorDelegate: the answers of the details requests.
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

private:
    void processPending();
    // Hands a complete container's tracks to the playlist; false when nothing was played
    // though the entry asked for it.
    bool handOverTracks(const ZVPlayerPendingItem &entry, const ZVTrackContainerPtr &container);
    bool handOverTrack(const ZVPlayerPendingItem &entry, const ZVTrackPtr &track);
    ZVTrackContainerPtr checkCacheForContainer(const ZVTrackContainerPtr &container) const;
    void fetchDetailsForItem(const ZVPlayerPendingItemPtr &entry);
    void finishAwaitedEntry(const ZVTrackContainerPtr &details);
    // Continuous playback: queues the item after the current one; false at the list's end.
    bool continuePlayback();
    void showPlaying(bool playing);
    void setPlaybackImage(const QString &name);
    void setApplicationIcon(const QString &name);

    ZVPlayer &_player;
    ZVPlaylist *_playlist;
    QPointer<QWidget> _playerControlView;
    QPointer<QWidget> _playerContainerView;
    QPointer<ZVPlayerView> _playerView;
    QPointer<QAbstractButton> _playbackButton;
    QPointer<QAbstractButton> _forwardButton;
    QPointer<QAbstractButton> _backwardButton;
    QPointer<QSlider> _volumeSlider;
    bool _transportEnabled = false;
    QString _playbackImageName;
    QString _applicationIconName;

    QList<ZVPlayerPendingItemPtr> _pendingItems;
    bool _isProcessingPendingItems = false;
    // A continuation that could not be played: continuous playback goes on past it.
    bool _continuationSkipped = false;
    std::shared_ptr<ZVAccessor> _awaitedAccessor;
    ZVPlayerPendingItemPtr _awaitedEntry;

    std::shared_ptr<ZVPlayerContentProvider> _currentContentProvider;
    ZVItemPtr _currentContent;
};
