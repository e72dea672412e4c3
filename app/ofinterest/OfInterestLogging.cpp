/*
 * Defines the logging category that this section's log lines go through.
 */
#include "OfInterestLogging.h"

Q_LOGGING_CATEGORY(lcOfInterest, "zarvel.ofinterest")
