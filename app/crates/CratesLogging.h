#pragma once

#include <QLoggingCategory>

// The crates subsystem's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcCrates)
