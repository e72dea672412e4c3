/*
 * Turns a count into one broadcast D-Bus signal that names the application and carries a property
 * map, keeping no count of its own between calls.
 */
#include "LauncherBadge.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace zv {

const QString LauncherBadge::kInterfaceName = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString LauncherBadge::kObjectPath = QStringLiteral("/com/quillfen/zarvel/LauncherEntry");
const QString LauncherBadge::kSignalName = QStringLiteral("Update");
const QString LauncherBadge::kApplicationUri
    = QStringLiteral("application://com.quillfen.zarvel.desktop");

LauncherBadge::LauncherBadge()
    : LauncherBadge(QDBusConnection::sessionBus())
{}

LauncherBadge::LauncherBadge(const QDBusConnection &connection)
    : _connection(connection)
{}

void LauncherBadge::setCount(qint64 count)
{
    if (!_connection.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kInterfaceName, kSignalName);
    // Both entries are sent each time, so a signal fully replaces the last: 3 gives count 3 and
    // visible true, -2 gives count 0 and visible false.
    const QVariantMap properties{{QStringLiteral("count"), count > 0 ? count : qint64(0)},
                                 {QStringLiteral("count-visible"), count > 0}};
    signal << kApplicationUri << properties;
    _connection.send(signal);
}

} // namespace zv
