#pragma once

#include <QLoggingCategory>

// The desktop services' log lines.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
