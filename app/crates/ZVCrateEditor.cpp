/*
 * Carries out the edits made to crates and their entries from menus, keys and drops onto crate
 * rows. A command typically finds its crate or section, gives up when that is gone, opens an
 * UndoableChanges scope on the main context, changes the managed objects and saves under a method
 * name. Rows of the source list are found through the controller's group item and then looked up
 * in the model. A drop passes twice: validateDrop answers during the drag from items read once and
 * cached, and acceptDrop reads the data again, makes its own checks and changes the crate.
 */
#include "ZVCrateEditor.h"

#include "AppControllerInterface.h"
#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVCrateController.h"
#include "ZVCrateEntities.h"
#include "ZVCrateSourceGroupItem.h"
#include "ZVCrateSourceItem.h"
#include "ZVCrateTableView.h"
#include "ZVCrateUtils.h"
#include "ZVExtensions.h"
#include "ZVItemPasteboard.h"
#include "ZVItemState.h"
#include "ZVPlayerContentProvider.h"
#include "ZVRememberedQuestion.h"

#include "ZVItem.h"

#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/Responder.h"

#include <QAction>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>

#include <optional>

namespace {

constexpr QLatin1StringView kCrateEditorClassName{"ZVCrateController"};

zv::UserDefaults &crateEditorDefaults()
{
    return zv::UserDefaults::standard();
}

// Null for a null sender or one that is not a QAction, so callers put the result through
// ZVCrateUtils::isAlive before they use it.
zv::ManagedObjectPtr crateOfSender(QObject *sender)
{
    if (auto *action = qobject_cast<QAction *>(sender))
        return ZVCrateUtils::crateOfMenuItem(action);
    return nullptr;
}

// The table that is the first responder, also while a menu is open.
ZVTableView *focusedTable()
{
    return qobject_cast<ZVTableView *>(zv::ResponderChain::focusWidget());
}

// An invalid index has no model and gives null, as do an index of another model class and a row
// that is not a crate. The pointer does not own the row.
ZVCrateSourceItem *crateRowAt(const QModelIndex &index)
{
    const auto *model = qobject_cast<const SourceListModel *>(index.model());
    return model ? dynamic_cast<ZVCrateSourceItem *>(model->itemForIndex(index)) : nullptr;
}

void selectSourceRow(SourceItem *row)
{
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->selectSourceListItem(row);
}

} // namespace

ZVCrateEditor::ZVCrateEditor(ZVCrateController &controller)
    : _controller(controller)
{}

void ZVCrateEditor::saveUnderLock(const QString &method)
{
    if (zv::ManagedObjectContext *main = ZVApplication::context())
        ZVCrateUtils::saveContext(*main, kCrateEditorClassName, method);
}

void ZVCrateEditor::redisplaySourceList()
{
    if (SourceListView *list = ZVApplication::sourceListView())
        list->redisplay();
}

// --- crates ---------------------------------------------------------------------------------

zv::ManagedObjectPtr ZVCrateEditor::addCrateWithName(const QString &name)
{
    // Opened before the crate exists, so that creating and naming it fall into the same undo step.
    zv::ManagedObjectContext::UndoableChanges undoable(ZVApplication::context());
    const zv::ManagedObjectPtr crate = ZVCrateUtils::addCrate();
    if (!crate)
        return nullptr;
    // Only a null string means that no name was given; an empty but non-null one is set as the
    // name.
    if (!name.isNull())
        ZVVirtualCrate::setName(*crate, name);
    const std::shared_ptr<ZVCrateSourceGroupItem> group = _controller.crateSourceGroupItem();
    if (!group)
        return crate;
    const std::shared_ptr<ZVCrateSourceItem> row = group->makeSourceItemForCrate(crate);
    if (SourceListModel *model = ZVApplication::sourceListModel()) {
        const QModelIndex groupIndex = model->indexForItem(group.get());
        // The row may already be in the model, and inserting it again would show the crate twice.
        // The row count as position puts it last: after three rows it goes in at 3.
        if (groupIndex.isValid() && !model->indexForItem(row.get()).isValid())
            model->insertItem(row, model->rowCount(groupIndex), groupIndex);
    }
    selectSourceRow(row.get());
    return crate;
}

void ZVCrateEditor::setCrateAsDefault(QObject *sender)
{
    const zv::ManagedObjectPtr crate = crateOfSender(sender);
    zv::ManagedObjectContext *main = ZVApplication::context();
    if (!ZVCrateUtils::isAlive(crate) || !main)
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(main);
    // The old default is cleared before the new one is set. When the chosen crate already is the
    // default, its flag goes to false and back to true; clearing last would leave it false.
    if (const zv::ManagedObjectPtr previous
        = ZVExtensions::fetchFirstUsingTemplate(*main, QStringLiteral("defaultVirtualCrate")))
        ZVVirtualCrate::setDefault(*previous, false);
    ZVVirtualCrate::setDefault(*crate, true);
    redisplaySourceList();
    saveUnderLock(QStringLiteral("setCrateAsDefault"));
}

// Opens no undo scope itself: deleteCrate and deleteCurrentCrate open one before the call,
// removeCrate does not.
void ZVCrateEditor::deleteCrateAndRow(const zv::ManagedObjectPtr &crate, const QString &method)
{
    // Whether the crate is current, and which row shows it, are worked out while it still exists.
    // The shared pointer also keeps the row alive until the end, even if something else takes it
    // out of the model.
    const bool wasCurrent = crate == _controller.crate();
    const std::shared_ptr<ZVCrateSourceGroupItem> group = _controller.crateSourceGroupItem();
    const std::shared_ptr<ZVCrateSourceItem> row
        = group ? group->sourceItemForCrate(crate) : nullptr;
    // The crate's entries go with it.
    crate->managedObjectContext()->deleteObject(crate);
    SourceListModel *model = ZVApplication::sourceListModel();
    if (row && model) {
        const QModelIndex index = model->indexForItem(row.get());
        // The index is invalid when the model no longer holds the row, and then there is nothing
        // to remove.
        if (index.isValid())
            model->removeItem(index);
    }
    // Without this the section lists could go on showing entries of the deleted crate.
    if (wasCurrent) {
        for (const ZVCrateSection &section : _controller.sections())
            section.controller->setContent({});
    }
    saveUnderLock(method);
}

void ZVCrateEditor::deleteCrate(QObject *sender)
{
    const zv::ManagedObjectPtr crate = crateOfSender(sender);
    if (!ZVCrateUtils::isAlive(crate))
        return;
    // Affects only the wording of the question. No tracks, two releases and one chart add up to 3,
    // so the text about unpurchased items is shown; a sum of 0 leaves it out.
    const bool filled = crate->countOfObjects(QStringLiteral("tracks"))
                            + crate->countOfObjects(QStringLiteral("releases"))
                            + crate->countOfObjects(QStringLiteral("charts"))
                        > 0;
    const ZVRememberedQuestion question{QStringLiteral("deleteCrateAlertSuppress"), QString(),
                                        false};
    // Asked before the undo scope opens, so a refusal leaves neither a change nor an undo step.
    if (!question.ask(tr("Are you sure you want to delete this crate?"), tr("Yes"), tr("No"),
                      filled ? tr("There are items in this crate that have not yet been purchased.")
                             : QString()))
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(ZVApplication::context());
    deleteCrateAndRow(crate, QStringLiteral("deleteCrate"));
}

// Deletes without asking, unlike deleteCrate; a caller that wants a confirmation has to get it
// first.
void ZVCrateEditor::deleteCurrentCrate()
{
    if (!ZVCrateUtils::isAlive(_controller.crate()))
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(ZVApplication::context());
    deleteCrateAndRow(_controller.crate(), QStringLiteral("deleteCurrentCrate"));
}

void ZVCrateEditor::removeCrate(const zv::ManagedObjectPtr &crate)
{
    if (ZVCrateUtils::isAlive(crate))
        deleteCrateAndRow(crate, QStringLiteral("removeCrate"));
}

void ZVCrateEditor::changeCrateSortOrder(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    const std::shared_ptr<ZVCrateSourceGroupItem> group = _controller.crateSourceGroupItem();
    if (!action || !group)
        return;
    // An action whose data is not a number stores 0. The setting is written before the refresh, so
    // that rows ordered by it come out in the new order.
    crateEditorDefaults().setInteger(action->data().toInt(), QStringLiteral("crateSortOrder"));
    group->refresh();
    // Looked up after the refresh, which may have moved the rows, to keep the current crate
    // selected.
    if (const auto row = group->sourceItemForCrate(_controller.crate()))
        selectSourceRow(row.get());
}

// --- entries --------------------------------------------------------------------------------

void ZVCrateEditor::clear()
{
    const ZVRememberedQuestion question{QStringLiteral("clearCrateAlertSuppress"),
                                        QStringLiteral("clearCrate"), false};
    if (question.ask(tr("Are you sure you want to clear this crate?"), tr("Clear"), tr("Cancel")))
        removeAllItems();
}

// Neither opens an undo scope nor saves; removeAllItems shows both around its three removals.
void ZVCrateEditor::removeAllEntries(int tag)
{
    const ZVCrateSection *section = _controller.sectionForTag(tag);
    zv::ManagedObjectContext *main = ZVApplication::context();
    const zv::ManagedObjectPtr crate = _controller.crate();
    if (!section || !main || !ZVCrateUtils::isAlive(crate))
        return;
    ZVExtensions::removeManagedObjects(*main, crate->objectsForKey(section->relationship));
}

void ZVCrateEditor::removeAllItems()
{
    // A single scope spans the three removals, so one undo brings back tracks, releases and charts
    // together. The single save follows once all three are done.
    zv::ManagedObjectContext::UndoableChanges undoable(ZVApplication::context());
    _controller.removeAllTracks(&_controller);
    _controller.removeAllReleases(&_controller);
    _controller.removeAllCharts(&_controller);
    if (zv::ManagedObjectContext *main = ZVApplication::context())
        ZVExtensions::save(*main);
    _controller.setItemsInCrate(false);
}

void ZVCrateEditor::removeSelectedEntries(int tag)
{
    const ZVCrateSection *section = _controller.sectionForTag(tag);
    zv::ManagedObjectContext *main = ZVApplication::context();
    if (!section || !main || !ZVCrateUtils::isAlive(_controller.crate()))
        return;
    // The entries are gathered first and removed together afterwards, because removing them inside
    // the loop could change the selection being read. Rows without a living entry are left out.
    QList<zv::ManagedObjectPtr> entries;
    for (const QVariant &row : section->controller->selectedObjects()) {
        if (const auto entry = row.value<zv::ManagedObjectPtr>(); ZVCrateUtils::isAlive(entry))
            entries.append(entry);
    }
    // Returns before the scope opens, so an empty selection makes no undo step and no save.
    if (entries.isEmpty())
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(main);
    ZVExtensions::removeManagedObjects(*main, entries);
    saveUnderLock(QStringLiteral("removeSelectedItems"));
}

bool ZVCrateEditor::tableRemoveSelectedItems(ZVTableView *table)
{
    // Must come before the comparisons: a crate table that is itself null would otherwise match a
    // null argument and start its remove command.
    if (table == nullptr)
        return false;
    if (table == _controller.tracksInCrateTableView())
        _controller.removeTrack(&_controller);
    else if (table == _controller.releasesInCrateTableView())
        _controller.removeRelease(&_controller);
    else if (table == _controller.chartsInCrateTableView())
        _controller.removeChart(&_controller);
    else
        return false;
    return true;
}

bool ZVCrateEditor::tableKeyDown(QKeyEvent *event, ZVTableView *table)
{
    if (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete)
        return false;
    // The result is not used: both delete keys count as handled even when nothing was removed or
    // the table is not a crate list.
    tableRemoveSelectedItems(table);
    return true;
}

void ZVCrateEditor::audioFormatChanged(int tag, int row, const QString &format)
{
    const ZVCrateSection *section = _controller.sectionForTag(tag);
    if (!section || !_controller.audioFormats().contains(format))
        return;
    const auto entry = section->controller->arrangedObjectAt(row).value<zv::ManagedObjectPtr>();
    // Choosing the format the entry already has, say mp3 on an mp3 entry, ends here without an
    // undo step or a save.
    if (!ZVCrateUtils::isAlive(entry) || ZVCrateEntry::audioFormat(*entry) == format)
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(ZVApplication::context());
    ZVCrateEntry::setAudioFormat(*entry, format);
    saveUnderLock(QStringLiteral("audioFormat"));
}

// --- moving ---------------------------------------------------------------------------------

void ZVCrateEditor::menuNeedsUpdate(QMenu *menu)
{
    // Our own lists' menus belong to their table; any other asks the focused table.
    ZVTableView *table = focusedTable();
    for (const ZVCrateSection &section : _controller.sections()) {
        if (section.moveMenu == menu)
            table = section.table;
    }
    // Checked before the menu is cleared, so without a table it keeps the actions it had.
    if (!menu || !table)
        return;
    menu->clear();
    // Elided crate names have their whole name in the tool tip.
    menu->setToolTipsVisible(true);
    QList<ZVItemPtr> items;
    for (const ZVObjectPtr &object : table->selectedItems()) {
        if (auto item = std::dynamic_pointer_cast<ZVItem>(object))
            items.append(item);
    }
    // No value means there is nothing to offer, and the menu stays empty. When an action is
    // chosen, moveItemsToCrate looks for this menu as the action's parent.
    const std::optional<QList<QAction *>> actions = ZVCrateUtils::moveMenuItemsForItems(
        items, menu, [this](QAction *chosen) { moveItemsToCrate(chosen); });
    if (actions)
        menu->addActions(*actions);
    // Remembers which table the menu was filled for, because the focus may be elsewhere by the
    // time an action is chosen. moveItemsToCrate reads the property back.
    menu->setProperty("zvTable", QVariant::fromValue(static_cast<QObject *>(table)));
}

void ZVCrateEditor::moveItemsToCrate(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    const zv::ManagedObjectPtr target = crateOfSender(sender);
    ZVTableView *table = nullptr;
    if (auto *menu = action ? qobject_cast<QMenu *>(action->parent()) : nullptr)
        table = qobject_cast<ZVTableView *>(menu->property("zvTable").value<QObject *>());
    if (!table)
        table = focusedTable();
    if (!table || !ZVCrateUtils::isAlive(target) || ZVCrateUtils::isLocked(target))
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(ZVApplication::context());
    bool moved = false;
    for (const ZVObjectPtr &object : table->selectedItems()) {
        auto item = std::dynamic_pointer_cast<ZVItem>(object);
        const zv::ManagedObjectPtr entry = item ? ZVCrateUtils::objectForItem(*item) : nullptr;
        // Items without an entry are passed over and the rest still move: of three selected with
        // one lacking an entry, two move and one save follows.
        if (!entry)
            continue;
        // The entry refers to its crate through this key, so a new value moves the entry instead
        // of copying it.
        entry->setObject(target, QStringLiteral("virtualCrate"));
        moved = true;
    }
    if (moved)
        saveUnderLock(QStringLiteral("moveItemsToCrate"));
}

// --- drops onto crate rows ------------------------------------------------------------------

bool ZVCrateEditor::dragsFromCrateList(const QDropEvent &info) const
{
    if (qobject_cast<ZVCrateTableView *>(info.source()))
        return true;
    // Catches a drag whose event does not name a crate table as its source while one of the three
    // lists still reports dragging rows. Lists that do not exist are skipped.
    for (const ZVCrateTableView *table :
         {_controller.tracksInCrateTableView(), _controller.releasesInCrateTableView(),
          _controller.chartsInCrateTableView()}) {
        if (table && table->isDraggingRows())
            return true;
    }
    return false;
}

const std::optional<QList<ZVItemPtr>> &ZVCrateEditor::draggedItems(const QMimeData *data) const
{
    // The QPointer turns null when the drag's data is destroyed, so new data at the same address
    // is read afresh. A failed read is kept as well and not repeated for that data.
    if (_draggedData != data) {
        _draggedData = data;
        _draggedItems = zvReadItemsFromMimeData(data);
    }
    return _draggedItems;
}

// All or nothing: one unfit item refuses the whole drop. If one of three dragged entries is
// already in the target, none is taken. An empty list passes the loops, matching acceptDrop, which
// accepts it without a change.
bool ZVCrateEditor::takesDrop(const QList<ZVItemPtr> &items, const zv::ManagedObjectPtr &target,
                              bool move)
{
    if (move) {
        if (ZVCrateUtils::isLocked(target))
            return false;
        for (const ZVItemPtr &dropped : items) {
            const zv::ManagedObjectPtr entry = ZVCrateUtils::objectForItem(*dropped);
            if (!entry || entry->objectForKey(QStringLiteral("virtualCrate")) == target)
                return false;
        }
        return true;
    }
    for (const ZVItemPtr &dropped : items) {
        if (!ZVItemState::canPurchase(*dropped))
            return false;
    }
    return true;
}

Qt::DropAction ZVCrateEditor::validateDrop(QDropEvent *info, const QModelIndex &proposedItem) const
{
    ZVCrateSourceItem *row = crateRowAt(proposedItem);
    if (!row)
        return Qt::IgnoreAction;
    // Without an event there are no items to test, so being over a crate row is enough.
    if (!info)
        return Qt::CopyAction;
    const bool move = dragsFromCrateList(*info);
    const std::optional<QList<ZVItemPtr>> &items = draggedItems(info->mimeData());
    // The order matters: takesDrop is reached only once the crate is known to exist and the items
    // could be read.
    if (row->isCrateGone() || !items || !takesDrop(*items, row->object(), move))
        return Qt::IgnoreAction;
    return move ? Qt::MoveAction : Qt::CopyAction;
}

bool ZVCrateEditor::acceptDrop(QDropEvent *info, const QModelIndex &item)
{
    ZVCrateSourceItem *row = crateRowAt(item);
    if (!row || !info || row->isCrateGone())
        return false;
    const std::optional<QList<ZVItemPtr>> items = zvReadItemsFromMimeData(info->mimeData());
    // Forgets the cached drag, so that the next one is read anew.
    _draggedData = nullptr;
    if (!items)
        return false;
    if (items->isEmpty())
        return true;
    const zv::ManagedObjectPtr target = row->object();
    // One step of Edit > Undo, whatever the drop adds or moves.
    zv::ManagedObjectContext::UndoableChanges undoable(ZVApplication::context());
    // Only a drag out of one of our own crate lists moves entries; another process's drag
    // has no source here.
    if (dragsFromCrateList(*info)) {
        if (ZVCrateUtils::isLocked(target))
            return false;
        // Kept apart because a drop can be partly carried out. If the first entry moves and the
        // second is already in the target, the loop stops, the first move is saved and the result
        // is false.
        bool moved = false;
        bool accepted = true;
        for (const ZVItemPtr &dropped : *items) {
            const zv::ManagedObjectPtr entry = ZVCrateUtils::objectForItem(*dropped);
            if (!entry || entry->objectForKey(QStringLiteral("virtualCrate")) == target) {
                accepted = false;
                break;
            }
            entry->setObject(target, QStringLiteral("virtualCrate"));
            moved = true;
        }
        if (moved)
            saveUnderLock(QStringLiteral("acceptDrop"));
        return accepted;
    }
    // The whole list is checked before anything is added, so one item that cannot be bought leaves
    // the crate as it was.
    if (!takesDrop(*items, target, false))
        return false;
    for (const ZVItemPtr &dropped : *items)
        ZVCrateUtils::addToCrate(target, dropped);
    return true;
}
