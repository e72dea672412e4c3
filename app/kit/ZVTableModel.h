#pragma once

#include <QAbstractTableModel>

class ZVTableView;

// The item table's model: a view of its array controller's arranged rows, one column per
// table column, values read through the controller's key-path accessor on demand (nothing
// is copied or cached per row). Reset whenever the arranged rows change.
class ZVTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ZVTableModel(ZVTableView *table);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void reset();
    void columnsWillChange() { beginResetModel(); }
    void columnsDidChange() { endResetModel(); }

private:
    ZVTableView *_table;
};
