#pragma once

#include <QLoggingCategory>

// The interface kit's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcKit)
