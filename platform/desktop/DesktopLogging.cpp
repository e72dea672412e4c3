/*
 * Defines lcDesktop under the name that logging rules can filter by.
 */
#include "DesktopLogging.h"

Q_LOGGING_CATEGORY(lcDesktop, "zarvel.desktop")
