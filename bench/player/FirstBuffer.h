#pragma once

#include <QString>

// Plays the preview at url through a ZVPlayer on the GStreamer movie (audio into fakesink) and
// answers the seconds from playTrack to the first buffer the sink renders; negative on failure.
// Needs a running QCoreApplication.
double secondsToFirstBuffer(const QString &url);
