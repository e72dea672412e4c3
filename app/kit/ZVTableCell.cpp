/*
 * Supplies what a column's delegate does unless a subclass says otherwise: it has no links, runs
 * the stored action on a click and speaks the value as text. Highlight and hover state are asked
 * of the table, found through the drawing options, so one cell object can draw many rows.
 */
#include "ZVTableCell.h"

#include "ZVTableView.h"

#include "ZVObject.h"

QList<ZVCellLink> ZVTableCell::links(const ZVTableView *, const QModelIndex &,
                                     const QRectF &) const
{
    return {};
}

void ZVTableCell::linkClicked(ZVTableView *table, const QModelIndex &, int, const QPoint &) const
{
    if (_action)
        _action(table);
}

QSize ZVTableCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

const ZVTableView *ZVTableCell::tableOf(const QStyleOptionViewItem &option)
{
    return qobject_cast<const ZVTableView *>(option.widget);
}

bool ZVTableCell::isHighlighted(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const ZVTableView *table = tableOf(option);
    // Without a table the cell draws as not highlighted, just as hoveredPart() then answers -1.
    return table && table->isRowHighlighted(index.row());
}

int ZVTableCell::hoveredPart(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const ZVTableView *table = tableOf(option);
    return table ? table->hoveredPart(index.row(), index.column()) : -1;
}

QString ZVTableCell::accessibleText(const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    if (const auto object = zv::archivableCast<ZVObject>(value))
        return object->name();
    return value.toString();
}
