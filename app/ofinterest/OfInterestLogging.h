#pragma once

#include <QLoggingCategory>

// The of-interest subsystem's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcOfInterest)
