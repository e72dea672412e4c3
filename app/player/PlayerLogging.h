#pragma once

#include <QLoggingCategory>

// The preview player's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
