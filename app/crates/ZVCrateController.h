#pragma once

#include "SourceItem.h"
#include "SourceListContentProvider.h"

#include <QObject>
#include <QString>

// The one crate controller: it contributes the CRATES group of the source list and takes
// drops of store items onto crate rows. The crate rows come with the crate screen, so the group
// has none yet, every drop is refused and imports do nothing. Main thread only.
class ZVCrateController : public QObject, public SourceListContentProvider
{
    Q_OBJECT

public:
    // Made on first use (with its group); lives for the rest of the process.
    static ZVCrateController &sharedInstance();

    // Appends the "CRATES" group.
    void addItems(QList<SourceItemPtr> &items) override;

    SourceItemPtr crateSourceGroupItem() const { return _crateSourceGroupItem; }

    // Drops go onto crate rows only; Qt::IgnoreAction and false for any other row.
    Qt::DropAction sourceListViewValidateDrop(SourceListView *sourceListView, QDropEvent *info,
                                              const QModelIndex &proposedItem,
                                              int proposedChildIndex) override;
    bool sourceListViewAcceptDrop(SourceListView *sourceListView, QDropEvent *info,
                                  const QModelIndex &item, int childIndex) override;

    // The "New Crate" command: a new saved crate with the next free name (its row comes with
    // the crate screen).
    void addCrate(QObject *sender);

    // Import a crate export file or a shared crate (not there yet: logged).
    void importCrateFromFile(const QString &path);
    void importSharedCrateWithIdentifier(const QString &identifier);

private:
    ZVCrateController();

    SourceItemPtr _crateSourceGroupItem;
};
