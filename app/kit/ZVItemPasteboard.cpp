#include "ZVItemPasteboard.h"

#include "ZVPasteboardTypes.h"

#include "ZVItem.h"

#include "foundation/KeyedUnarchiver.h"

#include <QMimeData>

QList<ZVItemPtr> zvItemsFromMimeData(const QMimeData *data)
{
    if (!data || !data->hasFormat(ZVItemPboardType))
        return {};
    zv::Error error;
    const QVariant root = zv::KeyedUnarchiver::unarchiveObjectWithData(
        data->data(ZVItemPboardType), &error, zv::KeyedUnarchiver::untrustedLimits());
    if (root.metaType() != QMetaType::fromType<QVariantList>())
        return {};
    QList<ZVItemPtr> items;
    for (const QVariant &entry : root.toList()) {
        ZVItemPtr item = zv::archivableCast<ZVItem>(entry);
        if (!item)
            return {};
        items.append(item);
    }
    return items;
}
