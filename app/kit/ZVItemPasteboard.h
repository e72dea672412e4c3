#pragma once

#include "ZVModelTypes.h"

#include <QList>

class QMimeData;

// The store items dragged or copied under ZVItemPboardType, for drop targets. The archive is
// read with the limits for outside data (size, object count and depth) and only registered
// classes are decoded; data that is not an archive of an array of store items gives none.
QList<ZVItemPtr> zvItemsFromMimeData(const QMimeData *data);
