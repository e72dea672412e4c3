/*
 * Drives playback from lists of store items and keeps the transport views in step with it. A
 * request appends entries to one queue, and processPending hands them to the playlist in order; at
 * an entry whose tracks are not known it starts a store request and returns with the processing
 * flag set. The answer comes back through finishAwaitedEntry, which drops the entry and runs the
 * queue again. When the playlist finishes, continuePlayback queues the current provider's next
 * item by the same path. The playing look is stored by image name, so views made later start in
 * the right state.
 */
#include "ZVPlayerController.h"

#include "FlushLayout.h"
#include "ImageNamed.h"
#include "PlayerLogging.h"
#include "PlayerResources.h"
#include "ZVCache.h"
#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVPlayer.h"
#include "ZVPlayerContentProvider.h"
#include "ZVPlayerControlView.h"
#include "ZVPlayerView.h"
#include "ZVPlaylist.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVTableView.h"
#include "ZVTransportButton.h"
#include "ZVTrack.h"
#include "ZVTrackContainer.h"

#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QSlider>

namespace {

// Room for the track text, the times and the progress bar; the title bar keeps the width the
// container has when it is placed.
constexpr int kDisplayMinimumWidth = 300;
constexpr int kDisplayWidth = 460;
constexpr int kDisplayHeight = 38;
constexpr int kPendingCapacity = 10;
// Points between the transport buttons, and before the volume slider.
constexpr int kButtonGap = 1;
constexpr int kSliderGap = 8;
constexpr int kSliderWidth = 80;
constexpr int kIconSize = 16;
// Back restarts a sample that has played longer than this since its start point.
constexpr double kBackThreshold = 1.5;

constexpr QLatin1StringView kPlayImage{"PlayTemplate"};
constexpr QLatin1StringView kPauseImage{"PauseTemplate"};
constexpr QLatin1StringView kIdleIcon{"Zarvel"};
constexpr QLatin1StringView kPlayingIcon{"ZarvelBlue"};
constexpr QLatin1StringView kPausedIcon{"ZarvelGrey"};

QIcon iconNamed(const QString &name)
{
    zvInitPlayerResources();
    return QIcon(QPixmap::fromImage(zvImageNamed(name)));
}

ZVTransportButton *makeTransportButton(const QString &image, const QString &name,
                                       QWidget *parent)
{
    auto *button = new ZVTransportButton(parent);
    button->setObjectName(name);
    button->setControlSize(ZVControlSize::Small);
    button->setFixedSize(ZVPlayerController::kButtonSize, ZVPlayerController::kButtonSize);
    button->setIcon(iconNamed(image));
    button->setIconSize(QSize(kIconSize, kIconSize));
    // Clicking must leave the focus where it is: playbackClicked looks for the item table from the
    // focused widget, and a button that took the focus would hide it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// What the play button does now, by the image it shows.
QString playbackButtonName(const QString &image)
{
    return image == kPauseImage ? QCoreApplication::translate("ZVPlayerController", "Pause")
                                : QCoreApplication::translate("ZVPlayerController", "Play");
}

} // namespace

ZVPlayerController &ZVPlayerController::sharedInstance()
{
    static ZVPlayerController *shared // lives for the whole process
        = new ZVPlayerController(ZVPlayer::sharedInstance());
    return *shared;
}

ZVPlayerController::ZVPlayerController(ZVPlayer &player, QObject *parent)
    : QObject(parent)
    , _player(player)
    , _playlist(new ZVPlaylist(player, this))
    , _playbackImageName(kPlayImage)
    , _applicationIconName(kIdleIcon)
{
    _pendingItems.reserve(kPendingCapacity);
    _playlist->setDelegate(this);
}

ZVPlayerController::~ZVPlayerController()
{
    // The playlist is a child of this object and is deleted only by the QObject base, after this
    // destructor has run, so it must not call back into the controller from then on.
    _playlist->setDelegate(nullptr);
    delete _playerControlView;
    delete _playerContainerView;
}

// Views

QWidget *ZVPlayerController::playerControlView()
{
    if (_playerControlView)
        return _playerControlView;
    auto *view = new ZVPlayerControlView;
    auto *layout = zv::flushRow(view);
    layout->setSpacing(kButtonGap);

    ZVTransportButton *backward = makeTransportButton(QStringLiteral("BackwardTemplate"),
                                                QStringLiteral("backwardButton"), view);
    // The image comes from the stored name, not from a fixed start value, so controls made while a
    // sample plays show the pause image at once.
    ZVTransportButton *playback
        = makeTransportButton(_playbackImageName, QStringLiteral("playbackButton"), view);
    ZVTransportButton *forward = makeTransportButton(QStringLiteral("ForwardTemplate"),
                                               QStringLiteral("forwardButton"), view);
    // The buttons show only images: their names are for screen readers.
    backward->setAccessibleName(tr("Previous"));
    forward->setAccessibleName(tr("Next"));
    playback->setAccessibleName(playbackButtonName(_playbackImageName));
    connect(backward, &ZVTransportButton::clicked, this, [this] { backwardsClicked(this); });
    connect(playback, &ZVTransportButton::clicked, this, [this] { playbackClicked(this); });
    connect(forward, &ZVTransportButton::clicked, this, [this] { forwardClicked(this); });
    backward->setEnabled(_transportEnabled);
    forward->setEnabled(_transportEnabled);

    auto *slider = new QSlider(Qt::Horizontal, view);
    slider->setObjectName(QStringLiteral("volumeSlider"));
    slider->setAccessibleName(tr("Volume"));
    slider->setToolTip(tr("Volume"));
    slider->setRange(0, 100);
    slider->setFixedWidth(kSliderWidth);
    slider->setFocusPolicy(Qt::NoFocus);
    // Set before the connection below, so that filling the slider does not write the rounded
    // volume back to the player: 0.337 shows as 34, and volumeChanged would turn it into 0.34.
    slider->setValue(qRound(_player.volume() * 100.0));
    connect(slider, &QSlider::valueChanged, this, [this] { volumeChanged(this); });

    for (QWidget *button : {static_cast<QWidget *>(backward), static_cast<QWidget *>(playback),
                            static_cast<QWidget *>(forward)})
        layout->addWidget(button, 0, Qt::AlignVCenter);
    layout->addSpacing(kSliderGap);
    layout->addWidget(slider, 0, Qt::AlignVCenter);

    _backwardButton = backward;
    _playbackButton = playback;
    _forwardButton = forward;
    _volumeSlider = slider;
    _playerControlView = view;
    return view;
}

QWidget *ZVPlayerController::playerContainerView()
{
    if (_playerContainerView)
        return _playerContainerView;
    auto *container = new QWidget; // transparent: the title bar shows round the caps
    container->setObjectName(QStringLiteral("playerContainerView"));
    container->setMinimumWidth(kDisplayMinimumWidth);
    container->setFixedHeight(kDisplayHeight);
    container->resize(kDisplayWidth, kDisplayHeight);
    auto *layout = zv::flushRow(container);
    auto *display = new ZVPlayerView(_player, container);
    layout->addWidget(display);
    connect(display, &ZVPlayerView::playlistButtonClicked, this,
            [this] { showPlaylistForEvent(this); });
    _playerView = display;
    _playerContainerView = container;
    return container;
}

ZVPlayerView *ZVPlayerController::playerView()
{
    if (!_playerView)
        playerContainerView();
    return _playerView;
}

// Queueing

void ZVPlayerController::playContentFromProvider(
    const std::shared_ptr<ZVPlayerContentProvider> &provider)
{
    if (!provider)
        return;
    const ZVItemPtr item = provider->nextContentAfter(nullptr);
    if (!item)
        return;
    // Both are set before processPending, because playing may call back into playlistDidFinish,
    // and continuePlayback reads them to find the next item.
    _currentContentProvider = provider;
    _currentContent = item;
    _pendingItems.append(std::make_shared<ZVPlayerPendingItem>(item, true));
    processPending();
}

void ZVPlayerController::addContentToPlaylistFromProvider(
    const std::shared_ptr<ZVPlayerContentProvider> &provider)
{
    if (!provider)
        return;
    // Through the prefix, so that lists of stored entries add their store items.
    for (const ZVItemPtr &item : provider->selectedItems())
        _pendingItems.append(std::make_shared<ZVPlayerPendingItem>(item, false));
    const QList<qsizetype> selection = provider->selectionIndexes();
    _currentContentProvider = provider;
    // Continuous playback goes on after the last selected item: with indexes 2 and 4, in that
    // order, the current item is the one at 4. An empty selection gives null, from which
    // nextContentAfter starts at the first item.
    _currentContent = selection.isEmpty() ? nullptr : provider->itemAt(selection.last());
    processPending();
}

// Works through the queue from the head and stops at the first entry that must be fetched. Only
// one run is active at a time: a call made during a run, or while an answer is awaited, returns at
// once, and its entries are reached by the run in progress or by the one that follows the answer.
void ZVPlayerController::processPending()
{
    if (_isProcessingPendingItems)
        return;
    if (_pendingItems.isEmpty()) {
        if (_playerView)
            _playerView->stopAnimatingProgress();
        return;
    }
    _isProcessingPendingItems = true;
    qsizetype done = 0;
    for (; done < _pendingItems.size(); ++done) {
        // The entry is copied out because a handover can append to the list and move its storage;
        // the loop reads the size afresh on each pass, so an entry added that way is still handled
        // in this run.
        const ZVPlayerPendingItemPtr entry = _pendingItems.at(done);
        const ZVItemPtr item = entry->item();
        bool playable = true;
        if (auto track = std::dynamic_pointer_cast<ZVTrack>(item)) {
            if (_playerView)
                _playerView->animateProgress(false);
            playable = handOverTrack(*entry, track);
        } else if (auto container = std::dynamic_pointer_cast<ZVTrackContainer>(item)) {
            // A container with its own tracks is used as it is. A cached copy may itself be
            // incomplete or absent, so it is tested again before the store is asked.
            ZVTrackContainerPtr complete
                = container->isComplete() ? container : checkCacheForContainer(container);
            if (complete && complete->isComplete()) {
                if (_playerView)
                    _playerView->animateProgress(false);
                playable = handOverTracks(*entry, complete);
            } else {
                if (_playerView)
                    playerView()->animateProgress(true);
                // Returning from here leaves the processing flag set, which holds back later
                // requests until finishAwaitedEntry clears it. With entries A, B and C and B to be
                // fetched, done is 1: A is removed and B and C remain.
                fetchDetailsForItem(entry);
                _pendingItems.remove(0, done); // the entry stays at the head, awaited
                return;
            }
        } else {
            playable = false; // not a track, release or chart: dropped
        }
        if (!playable && entry->isContinuation())
            _continuationSkipped = true;
    }
    _pendingItems.clear();
    // Cleared before continuePlayback below, whose own processPending would otherwise return at
    // once.
    _isProcessingPendingItems = false;
    if (_playerView)
        _playerView->stopAnimatingProgress();
    if (_continuationSkipped) {
        // Reset first, as continuePlayback runs the queue again and may set it for the next item.
        // Several unplayable items in a row are thus passed by nested calls, until one plays, one
        // has to be fetched or the provider has no more.
        _continuationSkipped = false;
        if (!continuePlayback() && !_player.isPlaying())
            showPlaying(false);
    }
}

bool ZVPlayerController::handOverTrack(const ZVPlayerPendingItem &entry, const ZVTrackPtr &track)
{
    if (entry.shouldPlay())
        return _playlist->playTrack(track);
    _playlist->addTrack(track);
    return true;
}

// Only the first track is played and the rest are added: a release of three tracks takes one
// playTrack and two addTrack calls. The rest are added even when the first did not play. An empty
// container gives false for a playing entry and true for one that is only queued.
bool ZVPlayerController::handOverTracks(const ZVPlayerPendingItem &entry,
                                        const ZVTrackContainerPtr &container)
{
    const QList<ZVTrackPtr> tracks = container->tracks();
    bool played = !entry.shouldPlay();
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (i == 0 && entry.shouldPlay())
            played = _playlist->playTrack(tracks.at(i));
        else
            _playlist->addTrack(tracks.at(i));
    }
    return played;
}

// Looks up by the container's own class and identifier. Null means no identifier, nothing cached
// or another kind of container; a result can still lack its tracks.
ZVTrackContainerPtr
ZVPlayerController::checkCacheForContainer(const ZVTrackContainerPtr &container) const
{
    if (!container->hasIdentifier())
        return nullptr;
    if (std::dynamic_pointer_cast<ZVRelease>(container))
        return ZVCache::sharedInstance().objectForIdentifier<ZVRelease>(container->identifier());
    if (std::dynamic_pointer_cast<ZVChart>(container))
        return ZVCache::sharedInstance().objectForIdentifier<ZVChart>(container->identifier());
    return nullptr;
}

void ZVPlayerController::fetchDetailsForItem(const ZVPlayerPendingItemPtr &entry)
{
    _awaitedEntry = entry;
    if (auto release = std::dynamic_pointer_cast<ZVRelease>(entry->item())) {
        auto accessor = std::make_shared<ZVReleaseAccessor>(this, true, true);
        // Stored before the request goes out: the answer handlers accept only this accessor, and
        // the member keeps it alive until the answer arrives.
        _awaitedAccessor = accessor;
        accessor->releaseDetails(release);
    } else if (auto chart = std::dynamic_pointer_cast<ZVChart>(entry->item())) {
        auto accessor = std::make_shared<ZVChartAccessor>(this, true, true);
        _awaitedAccessor = accessor;
        accessor->chartDetails(chart);
    }
}

void ZVPlayerController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                          const QString &)
{
    if (!_awaitedAccessor || accessor != _awaitedAccessor.get())
        return;
    // An answer of another kind (or none) counts as a failure: the queue goes on.
    finishAwaitedEntry(zvObjectFromVariant<ZVTrackContainer>(result));
}

void ZVPlayerController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                        const QString &operation)
{
    if (!_awaitedAccessor || accessor != _awaitedAccessor.get())
        return;
    qCInfo(lcPlayer).noquote() << QStringLiteral("[ZVPlayerController] (%1): %2")
                                      .arg(operation, error.localizedDescription());
    finishAwaitedEntry(nullptr);
}

void ZVPlayerController::finishAwaitedEntry(const ZVTrackContainerPtr &details)
{
    const ZVPlayerPendingItemPtr entry = _awaitedEntry;
    _awaitedEntry.reset();
    _awaitedAccessor.reset();
    bool playable = false;
    if (details) {
        entry->setItem(details);
        if (details->isComplete())
            playable = handOverTracks(*entry, details);
    }
    if (!playable && entry->isContinuation())
        _continuationSkipped = true;
    // Removed by pointer, not by clearing the list, because requests made during the wait have
    // been appended behind it.
    _pendingItems.removeOne(entry);
    _isProcessingPendingItems = false;
    processPending();
    // processPending returns early on an empty queue and does not look at the skipped flag, so a
    // failed continuation that was the last entry is handled here. If a further fetch has begun,
    // the flag stays set until that run ends.
    if (_continuationSkipped && !_isProcessingPendingItems) {
        _continuationSkipped = false;
        if (!continuePlayback() && !_player.isPlaying())
            showPlaying(false);
    }
}

// Continuous playback

bool ZVPlayerController::continuePlayback()
{
    if (!_currentContentProvider
        || !zv::UserDefaults::standard().boolForKey(kContinuousPlaybackKey))
        return false;
    const ZVItemPtr next = _currentContentProvider->nextContentAfter(_currentContent);
    if (!next)
        return false;
    // Moved on before the entry is queued, so that an item that cannot be played is not chosen
    // again. The true result says that an item was queued, not that it plays.
    _currentContent = next;
    auto entry = std::make_shared<ZVPlayerPendingItem>(next, true);
    entry->setContinuation(true);
    _pendingItems.append(entry);
    processPending();
    return true;
}

void ZVPlayerController::playlistDidFinish(ZVPlaylist *)
{
    if (continuePlayback())
        return;
    if (!_player.isPlaying())
        showPlaying(false);
}

void ZVPlayerController::playlistDidStart(ZVPlaylist *, const ZVTrackPtr &)
{
    _transportEnabled = true;
    if (_forwardButton)
        _forwardButton->setEnabled(true);
    if (_backwardButton)
        _backwardButton->setEnabled(true);
    setPlaybackImage(kPauseImage);
    setApplicationIcon(kPlayingIcon);
}

// Transport

bool ZVPlayerController::isPlaying() const
{
    return _player.isPlaying();
}

void ZVPlayerController::playbackClicked(QObject *sender)
{
    QWidget *focus = QApplication::activeWindow() ? QApplication::activeWindow()->focusWidget()
                                                  : QApplication::focusWidget();
    if (_player.isPlaying()) {
        _player.stop();
        setPlaybackImage(kPlayImage);
        // A stop from here can be resumed, so the icon is the paused one; showPlaying(false) sets
        // the idle icon when there is nothing more to play.
        setApplicationIcon(kPausedIcon);
        return;
    }
    if (_player.resume()) {
        setPlaybackImage(kPauseImage);
        setApplicationIcon(kPlayingIcon);
        return;
    }
    // Nothing to resume: the item table holding the focus plays from its selected row.
    for (QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        // The focus may lie in a child of the table, so the search climbs through the parents;
        // when it finds no table, the click has no effect.
        if (auto *table = qobject_cast<ZVTableView *>(widget)) {
            table->listen(sender ? sender : this);
            return;
        }
    }
}

void ZVPlayerController::forwardClicked(QObject *)
{
    _playlist->playNextTrack();
}

void ZVPlayerController::backwardsClicked(QObject *)
{
    // Measured from where the sample started (1 s in), so that a press early in a sample
    // still reaches the previous track.
    const double start = _player.startTime();
    // With a start point of 1.0, a press at 2.4 has 1.4 s behind it and goes to the previous
    // track, while one at 2.6 has 1.6 s and returns to 1.0.
    if (_player.currentTime() - start > kBackThreshold)
        _player.setTime(start);
    else
        _playlist->playPreviousTrack();
}

void ZVPlayerController::showPlaylist(QObject *)
{
    _playlist->showPlaylist();
}

void ZVPlayerController::showPlaylistForEvent(QObject *)
{
    _playlist->showPlaylistNextToCursor();
}

void ZVPlayerController::playPrevious(QObject *)
{
    _playlist->playPreviousTrack();
}

void ZVPlayerController::playNextRelease(QObject *)
{
    _playlist->playNextRelease();
}

void ZVPlayerController::scanForward(QObject *)
{
    _player.scanForward(zv::UserDefaults::standard().doubleForKey(kScanningAmountKey));
}

void ZVPlayerController::scanBackward(QObject *)
{
    _player.scanBackward(zv::UserDefaults::standard().doubleForKey(kScanningAmountKey));
}

void ZVPlayerController::volumeUp(QObject *)
{
    // playerControlView() is called for its effect: it makes the slider if there is none yet, so
    // the step works before the controls have been placed.
    QSlider *slider = playerControlView() ? _volumeSlider.data() : nullptr;
    const int value = slider->value() + kVolumeStep;
    // The blocker keeps setValue from reaching volumeChanged through the connection, so the call
    // below is the only one. From 95, a step of 10 gives 105, which is limited to 100.
    const QSignalBlocker blocker(slider);
    slider->setValue(value < slider->maximum() ? value : slider->maximum());
    volumeChanged(this);
}

void ZVPlayerController::volumeDown(QObject *)
{
    QSlider *slider = playerControlView() ? _volumeSlider.data() : nullptr;
    const int value = slider->value() - kVolumeStep;
    const QSignalBlocker blocker(slider);
    slider->setValue(value > slider->minimum() ? value : slider->minimum());
    volumeChanged(this);
}

void ZVPlayerController::volumeChanged(QObject *)
{
    if (_volumeSlider)
        _player.setVolume(float(_volumeSlider->value() / 100.0));
}

// Playing look

void ZVPlayerController::showPlaying(bool playing)
{
    setPlaybackImage(playing ? kPauseImage : kPlayImage);
    setApplicationIcon(playing ? kPlayingIcon : kIdleIcon);
}

void ZVPlayerController::setPlaybackImage(const QString &name)
{
    _playbackImageName = name;
    if (_playbackButton) {
        _playbackButton->setIcon(iconNamed(name));
        _playbackButton->setAccessibleName(playbackButtonName(name));
    }
}

void ZVPlayerController::setApplicationIcon(const QString &name)
{
    _applicationIconName = name;
    // Icons need a GUI application; under a plain QCoreApplication, or with no application object,
    // only the name is kept.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(iconNamed(name));
}
