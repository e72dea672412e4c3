#pragma once

#include "ZVModelTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What a crate file or a shared crate hands an import: its name and its order items
// (ZVTrackOrderItem, ZVReleaseOrderItem, ZVChartOrderItem, each holding its store object).
// Both come from outside and are read with bounds; neither touches the interface, so any
// thread may read them.
struct CrateContents
{
    QString name;
    QList<ZVOrderItemPtr> items;
};

namespace CrateFileReader {

// A crate file: a keyed archive (read with the limits for outside input) whose root
// dictionary holds "name", "version" and an array "items". Objects of other classes among
// the items are left out. Nothing for anything else.
std::optional<CrateContents> readCrateFile(const QByteArray &data);
std::optional<CrateContents> readCrateFile(const QString &path);

// A shared crate: the JSON text of the document (a "name" and the lists "tracks",
// "releases" and "charts" of the store objects' dictionary forms); every item takes the
// format given. Nothing when the text is no such document.
std::optional<CrateContents> readSharedCrate(const QString &content, const QString &format);

// The store object an order item holds; null for a line of another kind or without one.
ZVItemPtr itemOfLine(const ZVOrderItemPtr &line);

// The items with each store item (kind and identifier) once, in their order: a crate file can
// name one track many times over, and each would cost a store request. Items without an
// identifier are kept, as each fails on its own.
QList<ZVOrderItemPtr> distinctItems(const QList<ZVOrderItemPtr> &items);

} // namespace CrateFileReader
