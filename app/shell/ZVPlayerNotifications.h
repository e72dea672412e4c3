#pragma once

#include "foundation/NotificationCenter.h"

// Posted on the main thread through the process-wide notification centre, with the player
// as object: when a track starts or resumes; when playback stops (on pause, and just before
// each new track starts); when a sample reaches its end or fails to load.
inline constexpr zv::NotificationName playbackDidStartNotification{"playbackDidStartNotification"};
inline constexpr zv::NotificationName playbackDidStopNotification{"playbackDidStopNotification"};
inline constexpr zv::NotificationName playbackDidFinishNotification{
    "playbackDidFinishNotification"};
