#pragma once

#include <QString>

// Posted on the main thread through the process-wide notification centre, with the player
// as object: when a track starts or resumes; when playback stops (on pause, and just before
// each new track starts); when a sample reaches its end or fails to load.
extern const QString playbackDidStartNotification;
extern const QString playbackDidStopNotification;
extern const QString playbackDidFinishNotification;
