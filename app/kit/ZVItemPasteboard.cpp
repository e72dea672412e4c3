/*
 * Decodes the archived item list from drag or clipboard data, all or nothing. One function keeps
 * "no valid list" apart from "empty list"; the other merges the two.
 */
#include "ZVItemPasteboard.h"

#include "ZVPasteboardTypes.h"

#include "ZVItem.h"

#include "foundation/KeyedUnarchiver.h"

#include <QMimeData>

std::optional<QList<ZVItemPtr>> zvReadItemsFromMimeData(const QMimeData *data)
{
    if (!data || !data->hasFormat(ZVItemPboardType))
        return std::nullopt;
    zv::Error error;
    const QVariant root = zv::KeyedUnarchiver::unarchiveObjectWithData(
        data->data(ZVItemPboardType), &error, zv::KeyedUnarchiver::untrustedLimits());
    if (error || root.metaType() != QMetaType::fromType<QVariantList>())
        return std::nullopt;
    QList<ZVItemPtr> items;
    for (const QVariant &entry : root.toList()) {
        ZVItemPtr item = zv::archivableCast<ZVItem>(entry);
        // A single entry that is not an item rejects the whole list, so a caller does not receive
        // part of a drag.
        if (!item)
            return std::nullopt;
        items.append(item);
    }
    return items;
}

QList<ZVItemPtr> zvItemsFromMimeData(const QMimeData *data)
{
    return zvReadItemsFromMimeData(data).value_or(QList<ZVItemPtr>());
}
