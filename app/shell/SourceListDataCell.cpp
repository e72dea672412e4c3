/*
 * Uses Qt's standard editor for the value while editable; otherwise a null editor keeps the view
 * from starting to edit.
 */
#include "SourceListDataCell.h"

SourceListDataCell::SourceListDataCell(QObject *parent)
    : QStyledItemDelegate(parent)
{}

QWidget *SourceListDataCell::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    if (!_isEditable)
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}
