#pragma once

#include "ZVModelTypes.h"

class ZVItem;

namespace zv {
class ManagedObjectContext;
}

// Questions about crates and purchases, asked on a context of the local store (the main one
// from the main thread).
class ZVCrateUtils
{
public:
    // Some crate holds an entry of the item's kind (track, release or chart) with its
    // identifier. A count that fails is logged and answers true, so nothing is added twice.
    static bool crateContainsItem(const ZVItem &item, zv::ManagedObjectContext &context);
    // The account bought the track (a release or chart: any of its tracks), by the purchase
    // records counted for it; false when no account name is stored.
    static bool hasItemAlreadyBeenPurchased(const ZVItem &item, zv::ManagedObjectContext &context);

    // Adds the item to the default crate (with notify, a notice says so). The crates are not
    // built yet: the request is logged and nothing is added.
    static void addItemToDefaultCrate(const ZVItemPtr &item, bool notify);
};
