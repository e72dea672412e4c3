/*
 * Binds one delegate to one column of a tree view and sets its editable state row by row. As all
 * rows share the cell, that state belongs to the row last asked for through dataCellForRow().
 */
#include "SourceListColumn.h"

#include "SourceItem.h"
#include "SourceListCell.h"
#include "SourceListModel.h"

SourceListColumn::SourceListColumn(QTreeView *tableView, int column, SourceListDataCell *dataCell)
    : QObject(tableView)
    , _tableView(tableView)
    , _column(column)
    , _dataCell(dataCell)
{
    Q_ASSERT(tableView && dataCell);
    if (!dataCell)
        return;
    dataCell->setParent(this);
    dataCell->setFont(SourceListCell::titleFont(false));
    if (tableView)
        tableView->setItemDelegateForColumn(column, dataCell);
}

SourceListDataCell *SourceListColumn::dataCellForRow(int row)
{
    if (row < 0 || !_dataCell || !_tableView || !_tableView->model())
        return _dataCell;
    // The visible rows, top down.
    QModelIndex index = _tableView->model()->index(0, 0, _tableView->rootIndex());
    // Steps through rows as displayed, so children of collapsed rows are not counted. Past the end
    // the index turns invalid, which yields no item below.
    for (int visible = 0; visible < row && index.isValid(); ++visible)
        index = _tableView->indexBelow(index);
    const auto *item = static_cast<const SourceItem *>(
        index.data(SourceListModel::SourceItemRole).value<void *>());
    _dataCell->setEditable(item && item->isEditable());
    return _dataCell;
}
