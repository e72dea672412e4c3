/*
 * Builds the text of log lines and strips URLs down before they are logged. The functions only
 * return strings and keep no state; writing to a category is left to the caller.
 */
#include "Logging.h"

#include <QUrl>

// The quoted names are what Qt's logging rules match, for example "zarvel.network.warning=false".
Q_LOGGING_CATEGORY(lcFoundation, "zarvel.foundation")
Q_LOGGING_CATEGORY(lcNetwork, "zarvel.network")

namespace zv {

QString classLogLine(const QString &className, const QString &method, const QString &detail)
{
    // Passing all the strings to one arg call fills the markers in a single pass, so a "%2" inside
    // className or detail stays as it is.
    return QStringLiteral("[%1] (%2): %3").arg(className, method, detail);
}

QString classLogLine(const QString &className, const QString &method, const QString &detail,
                     const QString &more)
{
    return QStringLiteral("[%1] (%2): %3 %4").arg(className, method, detail, more);
}

QString classLogLine(const QString &className, const QString &method, const QString &detail,
                     const QString &more, const QString &evenMore)
{
    return QStringLiteral("[%1] (%2): %3 %4 %5").arg(className, method, detail, more, evenMore);
}

QString sourceLogLine(const char *function, int line, const QString &message)
{
    return QStringLiteral("%1 [Line %2] %3").arg(QString::fromUtf8(function)).arg(line).arg(message);
}

QString loggableUrl(const QString &url)
{
    const QUrl parsed(url);
    // Text without a scheme is cut at the first '?' and '#' instead: "/a/b?k=1#top" becomes
    // "/a/b".
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return url.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    return parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

} // namespace zv
