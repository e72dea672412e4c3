/*
 * Expands a leading "~" to the home folder, then draws the icon that the platform's icon provider
 * gives for the path.
 */
#include "ZVPathToIconTransformer.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImage>

QVariant ZVPathToIconTransformer::transformedValue(const QVariant &value) const
{
    if (value.metaType() != QMetaType::fromType<QString>() || value.toString().isEmpty())
        return QVariant();
    QString path = value.toString();
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, QDir::homePath());

    const QFileInfo info(path);
    const QFileIconProvider provider;
    // A missing "/a/New" gets the folder icon, while a missing "/a/song.mp3" goes to the provider
    // as a file.
    const QIcon icon = !info.exists() && info.suffix().isEmpty()
                           ? provider.icon(QFileIconProvider::Folder)
                           : provider.icon(info);
    return icon.pixmap(kIconSize, kIconSize).toImage();
}
