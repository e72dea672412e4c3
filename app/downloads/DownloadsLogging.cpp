/*
 * Defines the logging category through which the downloads code writes messages.
 */
#include "DownloadsLogging.h"

Q_LOGGING_CATEGORY(lcDownloads, "zarvel.downloads")
