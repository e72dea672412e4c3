#pragma once

#include "ZVModelTypes.h"
#include "objectstore/ManagedObject.h"

#include <QCoreApplication>
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>

#include <optional>

class QDropEvent;
class QKeyEvent;
class QMenu;
class QModelIndex;
class QObject;
class ZVCrateController;
class ZVTableView;

// The crate commands that change crates and their entries: new crates, the default crate,
// deleting and clearing with their confirmations, removing selected or all entries, moving
// entries to another crate, the order of the crate rows, the audio format of an entry, and
// store items dropped onto crate rows. Every command works on the main context; the
// controller's reaction to its changes refreshes the screen and the source list. Owned by
// the crate controller, whose commands these are. Main thread only.
class ZVCrateEditor
{
    Q_DECLARE_TR_FUNCTIONS(ZVCrateController)

public:
    explicit ZVCrateEditor(ZVCrateController &controller);

    // A new crate with the next free name (or the name given), its row last in the CRATES
    // group and selected; null when no free name could be worked out.
    zv::ManagedObjectPtr addCrateWithName(const QString &name);
    // The crate of the sender (a menu item carrying it) becomes the default crate.
    void setCrateAsDefault(QObject *sender);
    // Deletes the sender's crate after the confirmation (unless suppressed).
    void deleteCrate(QObject *sender);
    void deleteCurrentCrate();
    // Deletes the crate with its entries and its row (the current one or any other).
    void removeCrate(const zv::ManagedObjectPtr &crate);
    // Empties the current crate after the confirmation, or as its remembered answer says.
    void clear();
    void removeAllItems();
    // All, or the selected, entries of a section of the current crate.
    void removeAllEntries(int tag);
    void removeSelectedEntries(int tag);
    // The delete keys remove the table's selected entries; other keys are passed on.
    bool tableKeyDown(QKeyEvent *event, ZVTableView *table);
    bool tableRemoveSelectedItems(ZVTableView *table);
    // Fills the move-to-crate menu for its table's (or the focused table's) selection.
    void menuNeedsUpdate(QMenu *menu);
    void moveItemsToCrate(QObject *sender);
    // The sender's number (0 date added, 1 name) orders the crate rows.
    void changeCrateSortOrder(QObject *sender);
    void audioFormatChanged(int tag, int row, const QString &format);

    // A drag over a crate row lands on that row, when the row's crate would take it (the
    // rules of acceptDrop, so the refusal shows while dragging); any other row refuses.
    Qt::DropAction validateDrop(QDropEvent *info, const QModelIndex &proposedItem) const;
    // Entries dragged out of a crate list move to the row's crate; other store items are
    // added to it when every one of them may be bought. Dragged data is outside input.
    bool acceptDrop(QDropEvent *info, const QModelIndex &item);

    // Redraws the crate rows (their counts and the default crate's mark).
    void redisplaySourceList();

private:
    // Whether the drag started in one of this screen's crate lists; another process's drag
    // never did.
    bool dragsFromCrateList(const QDropEvent &info) const;
    // Whether the crate takes the dropped items: moved out of a crate list (each has an entry
    // elsewhere, the crate is not locked) or added (every one may be bought).
    static bool takesDrop(const QList<ZVItemPtr> &items, const zv::ManagedObjectPtr &target,
                          bool move);
    // The items of the drag being validated, read once per drag.
    const std::optional<QList<ZVItemPtr>> &draggedItems(const QMimeData *data) const;
    void saveUnderLock(const QString &method);
    // Deletes the crate and its row; a current crate's lists are emptied.
    void deleteCrateAndRow(const zv::ManagedObjectPtr &crate, const QString &method);

    ZVCrateController &_controller;
    mutable QPointer<const QMimeData> _draggedData;
    mutable std::optional<QList<ZVItemPtr>> _draggedItems;
};
