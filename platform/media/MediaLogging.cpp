/*
 * Defines the logging category that the media sources write to.
 */
#include "MediaLogging.h"

Q_LOGGING_CATEGORY(lcMedia, "zarvel.media")
