/*
 * Defines the category lcKit, whose lines logging rules filter as "zarvel.kit".
 */
#include "KitLogging.h"

Q_LOGGING_CATEGORY(lcKit, "zarvel.kit")
