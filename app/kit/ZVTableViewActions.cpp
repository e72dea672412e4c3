// The table's actions: the keys (Return, Space, Copy), double-click and context menu, and the
// actions it answers through the responder chain (play, queue, remove, information, similar
// items, copy, columns).
#include "ZVTableView.h"

#include "ZVServices.h"
#include "ZVPlayerContentProvider.h"
#include "ZVTableViewDelegate.h"
#include "ZVActions.h"

#include "ZVObject.h"

#include "foundation/UserDefaults.h"
#include "ui/ActionTable.h"
#include "ui/ArrayController.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace {

// The actions the table answers through the responder chain, by name.
const zv::ActionTable<ZVTableView> &tableActions()
{
    // Built on the first call and kept for the life of the program. respondsToAction and
    // performAction both read this table, so one entry here makes the table claim an action and
    // run it; validateAction has its own conditions.
    static const zv::ActionTable<ZVTableView> actions{
        {zv::actions::listen, &ZVTableView::listen},
        {zv::actions::addToPlaylist, &ZVTableView::addToPlaylist},
        {zv::actions::handleDoubleClick, &ZVTableView::handleDoubleClick},
        {zv::actions::removeSelectedItems, &ZVTableView::removeSelectedItems},
        {zv::actions::showInfo, &ZVTableView::showInfo},
        {zv::actions::searchForSimilar, &ZVTableView::searchForSimilar},
        {zv::actions::copy, &ZVTableView::copy},
        {zv::actions::copyLink, &ZVTableView::copyLink},
        {zv::actions::showColumn, &ZVTableView::showColumn},
        {zv::actions::hideColumn, &ZVTableView::hideColumn},
    };
    return actions;
}

// The items of every arranged row through the prefix, for the player.
QVariantList playableRows(const ZVTableView &table)
{
    QVariantList items;
    const int rows = table.rowCount();
    items.reserve(rows);
    // Rows are appended without skipping one, whatever itemValue gives, so an item's place in the
    // list equals its row number. listen and addToPlaylist rely on this when they hand row numbers
    // to the provider as indexes.
    for (int row = 0; row < rows; ++row)
        items.append(table.itemValue(row));
    return items;
}

} // namespace

void ZVTableView::keyPressEvent(QKeyEvent *event)
{
    // The delegate sees each key first. When it returns true, neither the keys below nor Qt's own
    // handling runs.
    if (ZVTableViewDelegate *delegate = tableDelegate(); delegate && delegate->tableKeyDown(event, this))
        return;
    const QString text = event->text();
    const bool enter = event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return;
    // Matches the key code or a text that starts with a carriage return (13). Return then follows
    // the same preference as a double-click.
    if (enter || (!text.isEmpty() && text.at(0) == QChar(13))) {
        handleDoubleClick(this);
        return;
    }
    // Space with Control held is left to the base class, which uses it to change the selection.
    if (!text.isEmpty() && text.at(0) == QChar(32) && !(event->modifiers() & Qt::ControlModifier)) {
        ZVServices::playbackClicked(this);
        return;
    }
    // Taken before the base class, whose own Copy would put just the current cell's text on the
    // clipboard instead of the selected items' texts.
    if (event->matches(QKeySequence::Copy)) {
        copy(this);
        return;
    }
    QTableView::keyPressEvent(event);
}

void ZVTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Below the rows a double-click does nothing.
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    // Recorded before the action runs, so clickedRow() already names this row. listen and
    // addToPlaylist go by the selection instead.
    _clickedRow = index.row();
    handleDoubleClick(this);
}

void ZVTableView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos()); // viewport coordinates
    if (!index.isValid()) {
        // Keyboard menus open on the current selection; the mouse needs a row.
        if (event->reason() == QContextMenuEvent::Mouse || selectedRows().isEmpty())
            return;
    } else if (!selectionModel()->isRowSelected(index.row(), QModelIndex()) && _controller) {
        // A row outside the selection becomes the selection, so the menu acts on what was clicked.
        // A row already selected leaves a multiple selection whole.
        _controller->setSelectionIndex(index.row());
    }
    setFocus(Qt::MouseFocusReason);
    if (_tableMenu)
        _tableMenu->popup(event->globalPos());
}

// --- actions --------------------------------------------------------------------------------

bool ZVTableView::respondsToAction(const QString &action) const
{
    return tableActions().contains(action) || zv::Responder::respondsToAction(action);
}

bool ZVTableView::performAction(const QString &action, QObject *sender)
{
    // The base class gets the action only when the table's own entries did not handle it.
    return tableActions().perform(*this, action, sender)
           || zv::Responder::performAction(action, sender);
}

bool ZVTableView::validateAction(const QString &action, QObject *item)
{
    // copy and copyLink replace the clipboard's content even when there is nothing to write, hence
    // the need for a selected row.
    if (action == zv::actions::copy || action == zv::actions::copyLink)
        return !selectedRows().isEmpty();
    return zv::Responder::validateAction(action, item);
}

void ZVTableView::listen(QObject *)
{
    // From the lowest selected row, or the first row.
    const QVariantList items = playableRows(*this);
    const QList<int> selection = selectedRows();
    auto provider = ZVPlayerContentProvider::withContent(items);
    // The provider gets the whole list and the selection only sets the start: with rows 3 and 5 of
    // ten selected, it holds ten items and index 3. An empty table gives -1.
    provider->setSelectionIndex(items.isEmpty() ? -1 : (selection.isEmpty() ? 0 : selection.first()));
    provider->play();
}

void ZVTableView::addToPlaylist(QObject *)
{
    const QVariantList items = playableRows(*this);
    const QList<int> selection = selectedRows();
    auto provider = ZVPlayerContentProvider::withContent(items);
    // With rows 2 and 4 selected, the indexes are 2 and 4 into the full list. Without a selection
    // the provider keeps the one it was created with.
    if (!selection.isEmpty()) {
        QList<qsizetype> indexes;
        for (int row : selection)
            indexes.append(row);
        provider->setSelectionIndexes(indexes);
    }
    provider->addToPlaylist();
}

void ZVTableView::handleDoubleClick(QObject *sender)
{
    // Zero plays and any other value queues, for Return as well as for the mouse.
    if (zv::UserDefaults::standard().integerForKey(QStringLiteral("doubleClickOnItem")) == 0)
        listen(sender);
    else
        addToPlaylist(sender);
}

void ZVTableView::removeSelectedItems(QObject *)
{
    // The table removes nothing itself; without a delegate the action has no effect.
    if (ZVTableViewDelegate *delegate = tableDelegate())
        delegate->tableRemoveSelectedItems(this);
}

void ZVTableView::showInfo(QObject *sender)
{
    // The list is a copy held for the whole loop, so a selection that changes while information is
    // shown does not disturb it.
    for (const ZVObjectPtr &item : selectedItems()) {
        ZVTableViewDelegate *delegate = tableDelegate();
        if (delegate && delegate->tableShowInfo(sender))
            continue;
        // Reached when there is no delegate or it declined.
        ZVServices::showObject(item, true);
    }
}

void ZVTableView::searchForSimilar(QObject *)
{
    // Runs one search per named item: three selected items, one of them without a name, give two
    // searches.
    for (const ZVObjectPtr &object : selectedItems())
        if (!object->name().isEmpty())
            ZVServices::searchForAllMatching(object->name());
}
