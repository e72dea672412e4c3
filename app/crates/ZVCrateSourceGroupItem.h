#pragma once

#include "SourceItem.h"

#include "objectstore/ManagedObject.h"

#include <QHash>
#include <QList>

class ZVCrateController;
class ZVCrateSourceItem;

// The "CRATES" group of the source list: one row per stored crate, read from the main
// context each time the source list asks, ordered by "crateSortOrder" (0 date created,
// 1 name; any other value as 0). A crate still stored keeps its row from one reading to the
// next, so the tree's indexes and selection stay valid. Building the group creates the
// default crate "My Crate 1" when the store holds none. Main thread only.
class ZVCrateSourceGroupItem : public SourceItem
{
    Q_OBJECT

public:
    explicit ZVCrateSourceGroupItem(ZVCrateController *controller);
    ~ZVCrateSourceGroupItem() override;

    // Inserts and saves the default crate when the store holds no crate; a failed fetch
    // changes nothing.
    void createDefaultCrate();
    // Inserts the default crate into context when the store holds none (not saved); true
    // when it did. A failed fetch inserts nothing. Any thread.
    static bool insertDefaultCrate(zv::ManagedObjectContext &context);

    // The stored crates, counted without fetching them; 0 on a store error.
    int countOfChildren() const override;
    // The rows in order: the kept row of each crate still stored, a new row for a new one;
    // rows of crates gone are dropped. Empty (logged) on a store error.
    QList<SourceItemPtr> children() const override;
    // The current row of that very crate object, or null.
    std::shared_ptr<ZVCrateSourceItem> sourceItemForCrate(const zv::ManagedObjectPtr &crate) const;
    // The crate's row, made (and kept for the next reading) when it has none yet.
    std::shared_ptr<ZVCrateSourceItem>
    makeSourceItemForCrate(const zv::ManagedObjectPtr &crate) const;

    ZVController *controller() const override;

private:
    ZVCrateController *_crateController;
    // The rows last read, in order, and by crate.
    mutable QList<SourceItemPtr> _rows;
    mutable QHash<const zv::ManagedObject *, std::shared_ptr<ZVCrateSourceItem>> _rowsByCrate;
};
