#pragma once

#include "SourceItem.h"

#include "objectstore/ManagedObject.h"

class QMenu;
class ZVCrateController;

// The source-list row of one stored crate: its title is the crate's name (a rename in place
// is stored and saved as it stands, empty or not), its icon tells the default crate, its
// badge counts the entries (0 while expanded), and its context menu holds the crate
// commands. Main thread only.
class ZVCrateSourceItem : public SourceItem
{
    Q_OBJECT

public:
    ZVCrateSourceItem(const zv::ManagedObjectPtr &crate, ZVCrateController *controller);

    zv::ManagedObjectPtr object() const { return _object; }
    // Whether the crate has been deleted from its context.
    bool isCrateGone() const;

    // The crate's name; null once the crate is gone.
    QString name() const override;
    void setName(const QString &name) override;
    // "default_crate_16" or "crate_16".
    QImage image() const override;
    // "<name> (Default)" for the default crate; none for another.
    QString tooltip() const override;
    // Entries of the crate; 0 while expanded or once the crate is gone.
    double statusValue() const override;
    // Made anew on each request; its commands go to the crate controller and carry the
    // crate.
    QMenu *contextMenu() override;

    ZVController *controller() const override;

    // The sort orders the menu's two sort items carry.
    static constexpr int kSortByDate = 0;
    static constexpr int kSortByName = 1;

private:
    zv::ManagedObjectPtr _object;
    ZVCrateController *_crateController;
};
