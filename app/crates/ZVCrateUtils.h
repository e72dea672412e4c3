#pragma once

#include "ZVModelTypes.h"

#include "objectstore/ManagedObject.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QObject;
class QWidget;
class ZVItem;
class ZVRelease;

namespace zv {
class ManagedObjectContext;
}

// The one entry through which the application asks about crates and puts store items into
// them: an item lies in at most one crate, a locked crate takes nothing, a bought item goes
// in only when the user allows it, a release replaces its separate tracks lying in crates.
// Every operation without a context argument works on the application's main context
// (ZVApplication::context()) and answers as for a store error when there is none. Saves hold
// the coordinator's lock. Main thread only.
class ZVCrateUtils
{
public:
    // Some crate holds an entry of the item's kind (track, release or chart) with its
    // identifier. A count that fails is logged and answers true, so nothing is added twice.
    static bool crateContainsItem(const ZVItem &item, zv::ManagedObjectContext &context);
    static bool crateContainsItem(const ZVItem &item);
    // The account bought the track (a release or chart: any of its tracks), by the purchase
    // records counted for it; false when no account name is stored.
    static bool hasItemAlreadyBeenPurchased(const ZVItem &item, zv::ManagedObjectContext &context);
    static bool hasItemAlreadyBeenPurchased(const ZVItem &item);

    // Puts the item into the crate under the crate rules (asking about a bought item, telling
    // which tracks a release replaced) and saves; the new entry, or null when the item was
    // refused. A failed save is logged and the entry still answered.
    static zv::ManagedObjectPtr addToCrate(const zv::ManagedObjectPtr &crate,
                                           const ZVItemPtr &item);
    // Adds the item to the default crate when its purchase rules allow it; with notify a
    // desktop notice tells whether it went in. No default crate: an alert, notify or not.
    static void addItemToDefaultCrate(const ZVItemPtr &item, bool notify);

    // The item's entry (in any crate) and that entry's crate; null when none.
    static zv::ManagedObjectPtr objectForItem(const ZVItem &item);
    static zv::ManagedObjectPtr crateForItem(const ZVItem &item);
    // The track entries, in any crate, whose track belongs to the release (fetch order).
    static QList<zv::ManagedObjectPtr> tracksInCrateForRelease(const ZVRelease &release);

    // Stored crates; 0 when they cannot be fetched.
    static int countOfCrates();
    // The first free "My Crate %1"; null on a store error.
    static QString nextCrateName();
    // A new saved crate with the next free name; null when there is no name.
    static zv::ManagedObjectPtr addCrate();

    // Called with the menu item chosen; its data() holds the crate (a ManagedObjectPtr).
    using MenuAction = std::function<void(QAction *item)>;
    // One add-to-crate item per crate, by name, owned by parent: disabled with the purchase
    // rules' reason as tooltip when the item may not be bought or the crate is locked; for a
    // bought item the "alert" image, a tooltip and (unless bought items are allowed)
    // disabled. Null on a store error.
    static std::optional<QList<QAction *>> menuItemsForItem(const ZVItemPtr &item, QObject *parent,
                                                            const MenuAction &action);
    // A menu titled "Crates" holding those items (empty on a store error), with tooltips.
    static QMenu *menuForItem(const ZVItemPtr &item, QWidget *parent, const MenuAction &action);
    // One move-to-crate item per crate: disabled for a crate that holds any of the items, or
    // that is locked. Null on a store error.
    static std::optional<QList<QAction *>>
    moveMenuItemsForItems(const QList<ZVItemPtr> &items, QObject *parent, const MenuAction &action);

    // The crate a menu item carries.
    static zv::ManagedObjectPtr crateOfMenuItem(const QAction *item);

    // The crate is locked by a running upload and takes nothing.
    static bool isLocked(const zv::ManagedObjectPtr &crate);
    // The stored object (a crate or an entry) has not been deleted from its context.
    static bool isAlive(const zv::ManagedObjectPtr &object);
    // Saves the context under its coordinator's lock; a failure is logged for the class and
    // method, and the changes stay for the next save.
    static bool saveContext(zv::ManagedObjectContext &context, const QString &className,
                            const QString &method);
};
