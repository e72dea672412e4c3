#pragma once

#include "SourceListDataCell.h"

#include <QObject>
#include <QPointer>
#include <QTreeView>

// A column of the source list. Qt views have no column objects, so this stands for one
// column of a tree view together with its data cell, the delegate that draws and edits the
// column's cells:
// - made, it installs the cell as the view's delegate for the column and gives the cell the
//   system font of 11 points;
// - dataCellForRow() is asked before the cell is used for a visible row: it makes the cell
//   editable exactly when that row's item (SourceListModel::SourceItemRole) is editable
//   (not editable for a row past the last one), and for a row below 0 leaves the cell as it
//   is; it answers the cell for every row.
// The column is a child of its view and owns its cell; the view is not owned.
class SourceListColumn : public QObject
{
    Q_OBJECT

public:
    SourceListColumn(QTreeView *tableView, int column, SourceListDataCell *dataCell);

    QTreeView *tableView() const { return _tableView; }
    int column() const { return _column; }
    SourceListDataCell *dataCell() const { return _dataCell; }

    SourceListDataCell *dataCellForRow(int row);

private:
    QPointer<QTreeView> _tableView;
    int _column = 0;
    QPointer<SourceListDataCell> _dataCell;
};
