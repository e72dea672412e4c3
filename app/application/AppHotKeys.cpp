// Global hot keys: the key grabs registered from the user's preferences; and the media-player
// interfaces of the session bus, through which the desktop hands players its media keys.

#include "AppHotKeys.h"
#include "ZVActions.h"

#include "AppControllerHost.h"
#include "AppControllerSupport.h"
#include "ZVGlobalHotKeyTable.h"

#include "ZVPlayer.h"
#include "ZVPlayerNotifications.h"

#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "desktop/GlobalHotKeys.h"
#include "desktop/MediaPlayerService.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

#include <QGuiApplication>
#include <QTimer>

// Turns the desktop's key grabs and media requests into named actions on the host, and publishes
// the player's state the other way. loadGlobalHotKeys fills the shared grab registry, which the
// destructor empties. startMediaPlayerService connects the service's requests and watches the
// player's start, stop and finish notices. These set _mediaPlayerFinished and, through
// _mediaPlayerUpdatePending, queue one call of updateMediaPlayerService, which reads the track and
// state afresh.
AppHotKeys::AppHotKeys(AppControllerHost &host, QObject *parent)
    : QObject(parent)
    , _host(host)
{}

zv::MediaPlayerService *AppHotKeys::mediaPlayerService() const
{
    // Null until startMediaPlayerService() has run.
    return _mediaPlayer;
}

AppHotKeys::~AppHotKeys()
{
    // The shared registry holds the callbacks, so they would not go with this object by
    // themselves.
    zv::GlobalHotKeys::shared().unregisterAll();
}

// --- hot keys -------------------------------------------------------------------------------

void AppHotKeys::loadGlobalHotKeys()
{
    for (const ZVGlobalHotKey &hotKey : kZVGlobalHotKeys) {
        const QString identifier = QString::fromLatin1(hotKey.identifier);
        const QVariant stored = defaults().objectForKey(identifier);
        // A missing setting gives an invalid variant and is skipped here too.
        if (stored.typeId() != QMetaType::QVariantMap)
            continue;
        const zv::KeyCombination combination = zv::KeyCombination::fromDictionary(stored.toMap());
        const QString action(hotKey.action);
        // The callback sits in the shared registry and may outlive this object; the guarded
        // pointer then makes it do nothing.
        QPointer<AppHotKeys> self(this);
        zv::GlobalHotKeys::shared().registerHotKey(identifier, combination, [self, action] {
            if (self)
                self->_host.performAction(action, nullptr);
        });
    }
}

// --- media keys -----------------------------------------------------------------------------

void AppHotKeys::startMediaPlayerService()
{
    // A second pass would add the observers again and replace the service.
    if (_mediaPlayer)
        return;
    const QString entry = QGuiApplication::desktopFileName().isEmpty()
                              ? QStringLiteral("com.quillfen.zarvel")
                              : QGuiApplication::desktopFileName();
    _mediaPlayer = new zv::MediaPlayerService(QStringLiteral("zarvel"), QStringLiteral("Zarvel"),
                                              entry, QDBusConnection::sessionBus(), this);
    using Service = zv::MediaPlayerService;
    // The play action toggles: Play and Pause (and Stop, which keeps the sample's place as
    // the player's own stop does) send it only when it changes the state they ask for.
    connect(_mediaPlayer, &Service::playPauseRequested, this,
            [this] { _host.performAction(zv::actions::play, nullptr); });
    connect(_mediaPlayer, &Service::playRequested, this, [this] {
        if (!_host.playerIsPlaying())
            _host.performAction(zv::actions::play, nullptr);
    });
    // Both signals have the same signature, so one list can hold their pointers.
    for (auto request : {&Service::pauseRequested, &Service::stopRequested}) {
        connect(_mediaPlayer, request, this, [this] {
            if (_host.playerIsPlaying())
                _host.performAction(zv::actions::play, nullptr);
        });
    }
    const struct
    {
        void (Service::*request)();
        zv::ActionName action;
    } forwards[] = {{&Service::nextRequested, zv::actions::next},
                    {&Service::previousRequested, zv::actions::previous},
                    {&Service::raiseRequested, zv::actions::showMainWindow},
                    {&Service::quitRequested, zv::actions::terminate}};
    for (const auto &forward : forwards) {
        // Copied into the lambda by value, since the table is gone once this method returns.
        const QString action(forward.action);
        connect(_mediaPlayer, forward.request, this,
                [this, action] { _host.performAction(action, nullptr); });
    }
    // The position is read when asked for, in microseconds: a current time of 12.5 gives 12500000.
    _mediaPlayer->setPositionProvider(
        [] { return qint64(ZVPlayer::sharedInstance().currentTime() * 1e6); });

    zv::NotificationCenter &center = zv::NotificationCenter::defaultCenter();
    for (const zv::NotificationName name :
         {playbackDidStartNotification, playbackDidStopNotification,
          playbackDidFinishNotification}) {
        center.addObserver(name, nullptr, this, [this, name](const zv::Notification &) {
            // A stop leaves the flag as it is, so a track stopped midway shows as paused and one
            // played to its end as stopped. It is set before the pending check, so that no notice
            // is lost to the early return.
            if (name == playbackDidFinishNotification)
                _mediaPlayerFinished = true;
            else if (name == playbackDidStartNotification)
                _mediaPlayerFinished = false;
            // A new track stops the last one just before it starts: the desktop hears of
            // the two as one change.
            if (_mediaPlayerUpdatePending)
                return;
            _mediaPlayerUpdatePending = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared first, so that a notice arriving during the update queues another one.
                _mediaPlayerUpdatePending = false;
                updateMediaPlayerService();
            });
        });
    }
    // Started last, with the requests, the position and the observers already connected.
    _mediaPlayer->start();
}

void AppHotKeys::updateMediaPlayerService()
{
    if (!_mediaPlayer)
        return;
    const ZVTrackPtr track = _host.currentTrack();
    // With no current track this stays empty and is still published, replacing the last track's
    // details.
    zv::MediaPlayerService::Track published;
    if (track) {
        published.identifier = QString::number(track->identifierValue().value_or(0));
        const QString mix = track->mixName();
        published.title
            = mix.isEmpty() ? track->name() : tr("%1 - %2").arg(track->name(), mix);
        for (const ZVPerformerPtr &performer : track->performers()) {
            if (performer && performer->ref() == QLatin1String("Artist"))
                published.artists.append(performer->name());
        }
        const ZVReleasePtr release = track->releaseInfo();
        if (release)
            published.album = release->name();
        // The duration belongs to the track loaded in the player, which need not be the host's
        // current one; otherwise the length stays unset.
        if (ZVPlayer::sharedInstance().currentTrack() == track)
            published.lengthMicroseconds = qint64(ZVPlayer::sharedInstance().duration() * 1e6);
        QString art = track->cachedImageUrlForRef(ZVImageReleaseRef);
        if (art.isEmpty() && release)
            art = release->cachedImageUrlForRef(ZVImageReleaseRef);
        published.artUrl = QUrl(art);
    }
    _mediaPlayer->setTrack(published);
    using Status = zv::MediaPlayerService::Status;
    // Playing wins over the finished flag. The flag begins as true, so a track present before the
    // first start notice shows as stopped, not paused.
    _mediaPlayer->setStatus(_host.playerIsPlaying()          ? Status::Playing
                            : track && !_mediaPlayerFinished ? Status::Paused
                                                             : Status::Stopped);
}
