/*
 * Defines the logging category under which the player's warnings appear.
 */
#include "PlayerLogging.h"

Q_LOGGING_CATEGORY(lcPlayer, "zarvel.player")
