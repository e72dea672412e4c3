/*
 * Reduces a path to its last component: "/a/b.mp3" gives "b.mp3", and "/a/" gives empty text.
 */
#include "ZVPathToPathTransformer.h"

#include <QFileInfo>

QVariant ZVPathToPathTransformer::transformedValue(const QVariant &value) const
{
    if (value.metaType() != QMetaType::fromType<QString>() || value.toString().isEmpty())
        return QVariant();
    return QFileInfo(value.toString()).fileName();
}
