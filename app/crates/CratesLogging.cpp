/*
 * Defines the "zarvel.crates" logging category that the crates code writes to.
 */
#include "CratesLogging.h"

Q_LOGGING_CATEGORY(lcCrates, "zarvel.crates")
