/*
 * Defines the logging category that filters the object store's messages by name.
 */
#include "ObjectStoreLogging.h"

Q_LOGGING_CATEGORY(lcObjectStore, "zv.objectstore")
