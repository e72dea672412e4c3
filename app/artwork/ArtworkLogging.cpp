/*
 * Defines the category once; logging rules select it as "zarvel.artwork".
 */
#include "ArtworkLogging.h"

Q_LOGGING_CATEGORY(lcArtwork, "zarvel.artwork")
