#pragma once

#include <QLoggingCategory>

// The media layer's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
