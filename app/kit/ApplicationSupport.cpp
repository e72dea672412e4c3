/*
 * Asks for the application's folder and turns a failure into one warning and a null string, so a
 * caller needs to test only for an empty result.
 */
#include "ApplicationSupport.h"

#include "KitLogging.h"

#include "foundation/Folders.h"

#include <QStandardPaths>

namespace zv {

QString applicationSupportFolderPath()
{
    Error error;
    const QString path = applicationSupportFolder(&error);
    // An error counts as failure even when a path came with it.
    if (path.isEmpty() || error) {
        // The folder that was meant, whatever part of its path the error names.
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // Used for the log line alone; without a data location just the folder's name is shown.
        const QString intended
            = base.isEmpty() ? QStringLiteral("Zarvel") : base + QStringLiteral("/Zarvel");
        qCWarning(lcKit).noquote() << QStringLiteral("Failed to create dir %1 - %2")
                                          .arg(intended, error ? error.localizedDescription()
                                                               : QStringLiteral("unknown error"));
        return QString();
    }
    return path;
}

} // namespace zv
