#pragma once

#include "ZVModelTypes.h"

#include "foundation/Error.h"
#include "media/Movie.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class ZVPlayerHistory;

// The one preview player of the process. It opens a track's sample as a movie, starts it one
// second in once it has loaded (a sample of at most one second from its start), pauses,
// resumes, seeks and scans within it, keeps the volume in the "playerVolume" default, records
// every started track in the play history and posts the three playback notifications with
// itself as object. Main thread only.
class ZVPlayer : public QObject
{
    Q_OBJECT

public:
    // Opens a sample; null with the error filled in when it cannot be opened.
    using MovieFactory = std::function<std::unique_ptr<zv::Movie>(const QUrl &, zv::Error *)>;

    static inline const QString kVolumeKey = QStringLiteral("playerVolume");

    // Made on first use, on the GStreamer movie; lives for the rest of the process.
    static ZVPlayer &sharedInstance();

    // A player on its own movie factory, recording into that history (tests).
    ZVPlayer(MovieFactory factory, ZVPlayerHistory *history);
    ~ZVPlayer() override;

    // Opens and starts the track's sample; true when a sample was opened. A track without a
    // sample URL changes nothing.
    bool playTrack(const ZVTrackPtr &track);
    // Pauses the open sample (its position stays).
    void stop();
    // Restarts a paused sample; false when nothing could be resumed (no sample, or at its end).
    bool resume();

    // From a successful playTrack or resume until stop, the end, or a failed load.
    bool isPlaying() const { return _isPlaying; }
    // The track of the sample last opened; kept after a pause, the end and a failed open.
    ZVTrackPtr currentTrack() const { return _currentTrack; }

    // Seconds; 0 while no sample is open.
    double currentTime() const;
    // Where the open sample plays from: 1 s in, or its own start for a sample no longer than
    // that; 0 while no sample is open.
    double startTime() const;
    double duration() const;
    void setTime(double seconds);
    // Moves by that many seconds: never past 0.1 s before the end, never back before 1 s.
    void scanForward(double amount);
    void scanBackward(double amount);

    // The "playerVolume" default, 0.0 to 1.0; a new sample opens at it.
    float volume() const;
    void setVolume(float volume);

private:
    // The new movie replaces the open one, which goes once the current event is over (it may
    // be the one whose signal is being delivered) and hears nothing more from here on.
    void replaceMovie(std::unique_ptr<zv::Movie> movie);

    void observeEnd();
    void observeLoadState();
    void stopObserving();
    void loadStateChanged(long state);
    void movieDidEnd();
    void post(const QString &name);

    MovieFactory _factory;
    ZVPlayerHistory *_history;
    std::unique_ptr<zv::Movie> _movie;
    std::vector<std::unique_ptr<zv::Movie>> _retiredMovies;
    ZVTrackPtr _currentTrack;
    bool _isPlaying = false;
    QMetaObject::Connection _endConnection;
    QMetaObject::Connection _loadStateConnection;
};
