/*
 * Defines the "zv.application" logging category that other application code, such as the mailing
 * list's, logs to.
 */
#include "ApplicationLogging.h"

Q_LOGGING_CATEGORY(lcApplication, "zv.application")
