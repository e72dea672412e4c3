/*
 * Plays one track sample at a time through a movie made by the factory. playTrack opens the movie
 * and connects to its signals, but the sound starts in loadStateChanged, once enough has loaded to
 * seek to the start time. The end and a failed load finish playback, while stop keeps the movie
 * open for resume. Each of these changes keeps _isPlaying and the signal connections in step and
 * posts a notification.
 */
#include "ZVPlayer.h"

#include "PlayerLogging.h"
#include "ZVPlayerHistory.h"
#include "ZVPlayerNotifications.h"
#include "ZVTrack.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "media/MovieEngine.h"

#include <exception>

namespace {

// Where a sample starts, and how short a sample may be to play from its own start instead.
constexpr double kStartTime = 1.0;
// A scan beyond the end lands this many seconds before it, which leaves a little to play.
constexpr double kScanEndMargin = 0.1;

} // namespace

ZVPlayer &ZVPlayer::sharedInstance()
{
    static ZVPlayer *shared = new ZVPlayer( // lives for the whole process
        [](const QUrl &url, zv::Error *error) -> std::unique_ptr<zv::Movie> {
            return zv::MovieEngine::shared().open(url, error);
        },
        &ZVPlayerHistory::sharedInstance());
    return *shared;
}

ZVPlayer::ZVPlayer(MovieFactory factory, ZVPlayerHistory *history)
    : _factory(std::move(factory))
    , _history(history)
{}

ZVPlayer::~ZVPlayer()
{
    stopObserving();
}

void ZVPlayer::replaceMovie(std::unique_ptr<zv::Movie> movie)
{
    if (_movie) {
        // Disconnecting comes before stopping, so nothing the movie emits while it stops reaches
        // this player.
        _movie->disconnect(this);
        _movie->stop();
        _retiredMovies.push_back(std::move(_movie));
        QMetaObject::invokeMethod(
            this, [this] { _retiredMovies.clear(); }, Qt::QueuedConnection);
    }
    // The new movie may be null; the player then has no open sample and its times read 0.
    _movie = std::move(movie);
}

bool ZVPlayer::playTrack(const ZVTrackPtr &track)
{
    const QString url = track ? track->url() : QString();
    if (url.isEmpty())
        return false;

    // Listeners hear that the old sample stopped before the new one starts. If the factory then
    // throws, the old sample stays open but stopped; if it returns null, none is open.
    stop();

    zv::Error error;
    std::unique_ptr<zv::Movie> opened;
    try {
        opened = _factory(QUrl(url), &error);
    } catch (const std::exception &exception) {
        qCWarning(lcPlayer).noquote()
            << QStringLiteral("[%1] (%2): %3")
                   .arg(QStringLiteral("ZVPlayer"), QStringLiteral("playTrack:"),
                        QString::fromUtf8(exception.what()));
        return false;
    }
    replaceMovie(std::move(opened));
    if (!_movie) {
        qCWarning(lcPlayer).noquote() << QStringLiteral("[Player] (playTrack): %1 %2")
                                             .arg(error.localizedDescription())
                                             .arg(error.code());
        return false;
    }

    observeEnd();
    observeLoadState();
    _movie->setVolume(volume());
    // The track is set before the notification, so listeners that ask for currentTrack get the new
    // one.
    _currentTrack = track;
    post(playbackDidStartNotification);
    _isPlaying = true;
    // The history may be null; the player then plays without recording.
    if (_history)
        _history->addTrackToHistory(track);
    return true;
}

void ZVPlayer::stop()
{
    if (!_movie)
        return;
    _movie->stop();
    _isPlaying = false;
    // Without this, a load state arriving after the pause could start the sample again.
    stopObserving();
    post(playbackDidStopNotification);
}

bool ZVPlayer::resume()
{
    if (!_movie)
        return false;
    const double length = _movie->duration();
    // A movie still loading has no duration yet and is not at its end.
    const bool atEnd = length > 0 ? _movie->currentTime() >= length
                                  : _movie->loadState() == zv::Movie::LoadStateError;
    // A 30 s sample standing at 30 s is not resumed. With a duration of 0 only a failed load
    // counts as the end.
    if (atEnd)
        return false;
    _movie->play();
    _isPlaying = true;
    // stop dropped this connection, and without it the end would go unnoticed. If it still exists,
    // observeEnd adds no second one.
    observeEnd();
    post(playbackDidStartNotification);
    return true;
}

double ZVPlayer::currentTime() const
{
    return _movie ? _movie->currentTime() : 0.0;
}

double ZVPlayer::startTime() const
{
    if (!_movie)
        return 0.0;
    const double length = _movie->duration();
    // A sample of 0.8 s or exactly 1 s gives 0 and one of 30 s gives 1. While the duration is
    // still 0 the answer is 1 as well.
    return length > 0 && length <= kStartTime ? 0.0 : kStartTime;
}

double ZVPlayer::duration() const
{
    return _movie ? _movie->duration() : 0.0;
}

void ZVPlayer::setTime(double seconds)
{
    if (_movie)
        _movie->setCurrentTime(seconds);
}

void ZVPlayer::scanForward(double amount)
{
    const double length = duration();
    // A duration of 0 means that no sample is open or its length is not known yet.
    if (length == 0)
        return;
    double target = currentTime() + amount;
    // At 25 s of 30, a scan by 10 gives 35, which becomes 29.9.
    if (target > length)
        target = length - kScanEndMargin;
    setTime(target);
}

void ZVPlayer::scanBackward(double amount)
{
    if (duration() == 0)
        return;
    // At 5 s, a scan back by 10 gives -5, which is raised to 1.
    setTime(qMax(currentTime() - amount, kStartTime));
}

float ZVPlayer::volume() const
{
    // The stored default may be out of range: 1.7 reads as 1.0.
    return float(qBound(0.0, zv::UserDefaults::standard().doubleForKey(kVolumeKey), 1.0));
}

void ZVPlayer::setVolume(float volume)
{
    volume = qBound(0.0f, volume, 1.0f);
    if (_movie)
        _movie->setVolume(volume);
    // The value is stored even with no sample open, and the next one starts with it.
    zv::UserDefaults::standard().setDouble(double(volume), kVolumeKey);
}

void ZVPlayer::observeEnd()
{
    if (!_endConnection)
        _endConnection = connect(_movie.get(), &zv::Movie::didEnd, this, &ZVPlayer::movieDidEnd);
}

void ZVPlayer::observeLoadState()
{
    if (!_loadStateConnection)
        _loadStateConnection = connect(_movie.get(), &zv::Movie::loadStateChanged, this,
                                       &ZVPlayer::loadStateChanged);
}

void ZVPlayer::stopObserving()
{
    disconnect(_endConnection);
    disconnect(_loadStateConnection);
    // Emptied so that the checks in observeEnd and observeLoadState let them connect again.
    _endConnection = {};
    _loadStateConnection = {};
}

void ZVPlayer::loadStateChanged(long state)
{
    const double length = _movie->duration();
    // A sample no longer than the start time plays from where it stands, to its end.
    const bool shortSample = length > 0 && length <= kStartTime;
    switch (state) {
    case zv::Movie::LoadStatePlaythroughOK:
        // A 30 s sample at 0 is moved to 1 s and plays if the position then reads at least 1. If
        // it does not yet, the start is left to a later load state.
        if (!shortSample && _movie->currentTime() == 0.0)
            _movie->setCurrentTime(kStartTime);
        if (shortSample || _movie->currentTime() >= kStartTime)
            _movie->play();
        break;
    case zv::Movie::LoadStateComplete:
        if (shortSample) {
            _movie->play();
        } else if (_movie->currentTime() <= kStartTime) {
            // A sample already beyond the start time is left alone, so completing the load does
            // not throw playback back.
            _movie->setCurrentTime(kStartTime);
            _movie->play();
        }
        break;
    case zv::Movie::LoadStateError:
        // Playing ends: observers go, one finish notification.
        _isPlaying = false;
        stopObserving();
        post(playbackDidFinishNotification);
        break;
    default:
        break;
    }
}

void ZVPlayer::movieDidEnd()
{
    // The movie and the track are kept, so after a seek back from the end resume can play the
    // sample again.
    _isPlaying = false;
    stopObserving();
    post(playbackDidFinishNotification);
}

void ZVPlayer::post(const QString &name)
{
    zv::NotificationCenter::defaultCenter().post(name, this);
}
