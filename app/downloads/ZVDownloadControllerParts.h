#pragma once

// What the download controller's files share: the store's record names and the conversions
// between rows and downloads. Private to ZVDownloadController*.cpp.

#include "ZVModelTypes.h"

#include <QList>
#include <QString>
#include <QVariant>

class ZVStoreStack;

namespace downloadcontroller {

inline constexpr QLatin1StringView kDownloadedEntity{"Downloaded"};
inline constexpr QLatin1StringView kPurchasedEntity{"Purchased"};
inline constexpr QLatin1StringView kDownloadTemplate{"downloadForIdentifier"};
inline constexpr QLatin1StringView kPurchasedTemplate{"purchasedForIdentifier"};

// The store every controller made without a stack of its own uses.
ZVStoreStack *&sharedStack();
// The downloads among list rows.
QList<ZVDownloadPtr> downloadsOf(const QVariantList &rows);
// A download kept in a variant either way (as itself or as an archived object).
ZVDownloadPtr downloadFromVariant(const QVariant &value);
// Whether the list holds a download equal to download.
bool holds(const QList<ZVDownloadPtr> &list, const ZVDownloadPtr &download);

} // namespace downloadcontroller
