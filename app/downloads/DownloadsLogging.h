#pragma once

#include <QLoggingCategory>

// The downloads subsystem's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcDownloads)
