#pragma once

#include <QLoggingCategory>
#include <QString>

// One logging category per subsystem; each library declares its own beside these.
Q_DECLARE_LOGGING_CATEGORY(lcFoundation)
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)

namespace zv {

// "[Class] (method): detail", the form of most log lines.
QString classLogLine(const QString &className, const QString &method, const QString &detail);
QString classLogLine(const QString &className, const QString &method, const QString &detail,
                     const QString &more);
QString classLogLine(const QString &className, const QString &method, const QString &detail,
                     const QString &more, const QString &evenMore);

// "function [Line n] message", the form of store, download, export and robot failures.
QString sourceLogLine(const char *function, int line, const QString &message);

// A URL fit for a log: scheme, host, port and path, without query, fragment or user info.
QString loggableUrl(const QString &url);

} // namespace zv

#define ZV_LOG_CLASS(category, className, method, ...) \
    qCWarning(category).noquote() << zv::classLogLine(className, method, __VA_ARGS__)
#define ZV_LOG_LINE(category, message) \
    qCWarning(category).noquote() << zv::sourceLogLine(Q_FUNC_INFO, __LINE__, message)
