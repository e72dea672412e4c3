#pragma once

#include "ZVModelTypes.h"

#include <QList>

#include <optional>

class QMimeData;

// The store items dragged or copied under ZVItemPboardType, for drop targets. The archive is
// read with the limits for outside data (size, object count and depth) and only registered
// classes are decoded; data that is not an archive of an array of store items gives none
// (an archive of an empty array gives an empty list).
std::optional<QList<ZVItemPtr>> zvReadItemsFromMimeData(const QMimeData *data);
// The same, with no items for data that holds none.
QList<ZVItemPtr> zvItemsFromMimeData(const QMimeData *data);
