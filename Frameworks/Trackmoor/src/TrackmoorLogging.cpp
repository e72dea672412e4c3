/*
 * Defines the category object that the store client's log lines use.
 */
#include "TrackmoorLogging.h"

Q_LOGGING_CATEGORY(lcTrackmoor, "zarvel.trackmoor")
