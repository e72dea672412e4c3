#pragma once

#include <QDBusConnection>
#include <QString>

namespace zv {

// The count on the application's launcher icon (the dock badge): the launcher-entry "Update"
// signal on the session bus, naming the application's desktop entry, with "count" and
// "count-visible". Sending a signal never waits; without a bus nothing happens.
class LauncherBadge
{
public:
    static const QString kInterfaceName;
    static const QString kObjectPath;
    static const QString kSignalName;
    // "application://<desktop entry>".
    static const QString kApplicationUri;

    LauncherBadge();
    explicit LauncherBadge(const QDBusConnection &connection);

    // A count above 0 is shown; 0 or less hides the badge.
    void setCount(qint64 count);

private:
    QDBusConnection _connection;
};

} // namespace zv
