#pragma once

#include "ZVModelTypes.h"

#include <QObject>

// The one preview player of the process. It has no playback engine yet: nothing has been
// played, so there is no current track and it never plays. Main thread only.
class ZVPlayer : public QObject
{
    Q_OBJECT

public:
    // Made on first use; lives for the rest of the process.
    static ZVPlayer &sharedInstance();

    // The track last handed to the player (kept after playback stops); null before the
    // first play.
    ZVTrackPtr currentTrack() const;
    // From the start or resumption of a track until it is stopped, paused or ends.
    bool isPlaying() const;

private:
    ZVPlayer() = default;

    ZVTrackPtr _currentTrack;
};
