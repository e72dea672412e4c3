#pragma once

#include <QLoggingCategory>

// The artwork tagger's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcArtwork)
