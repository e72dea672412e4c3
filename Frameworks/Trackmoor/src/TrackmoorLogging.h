#pragma once

#include <QLoggingCategory>

// The store client's logging category ("zarvel.trackmoor"): requests, answers, model and cache.
Q_DECLARE_LOGGING_CATEGORY(lcTrackmoor)
