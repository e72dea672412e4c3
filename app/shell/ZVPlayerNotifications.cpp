/*
 * Defines three playback notification names, each with a text equal to its own identifier.
 */
#include "ZVPlayerNotifications.h"

const QString playbackDidStartNotification = QStringLiteral("playbackDidStartNotification");
const QString playbackDidStopNotification = QStringLiteral("playbackDidStopNotification");
const QString playbackDidFinishNotification = QStringLiteral("playbackDidFinishNotification");
