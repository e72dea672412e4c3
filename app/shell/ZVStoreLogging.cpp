/*
 * Defines the logging category that the local store's code writes to.
 */
#include "ZVStoreLogging.h"

Q_LOGGING_CATEGORY(lcStore, "zv.shell.store")
