/*
 * Presents the array controller's rows to Qt's view without holding them: counts, columns and row
 * objects are fetched through the table at each call. A request for a cell's text or picture runs
 * the column's key path, then its transformer, then the delegate's notice, and reads again. Row
 * and column changes are announced as whole model resets, so the view must restore its selection
 * afterwards.
 */
#include "ZVTableModel.h"

#include "ZVTableView.h"
#include "ZVTableViewDelegate.h"

#include "ui/ArrayController.h"
#include "ui/ValueTransformer.h"

#include <QImage>

ZVTableModel::ZVTableModel(ZVTableView *table)
    : QAbstractTableModel(table)
    , _table(table)
{}

int ZVTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a table.
    if (parent.isValid())
        return 0;
    return _table->rowCount();
}

int ZVTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _table->columnCount();
}

QVariant ZVTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= _table->columnCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::DecorationRole: {
        const ZVTableColumn &column = _table->column(index.column());
        zv::ArrayController *controller = _table->controller();
        if (!controller)
            return QVariant();
        const auto read = [&] {
            QVariant value
                = controller->valueForKeyPath(_table->rowObject(index.row()), column.keyPath);
            if (!column.valueTransformerName.isEmpty())
                if (auto transformer
                    = zv::ValueTransformer::valueTransformerForName(column.valueTransformerName))
                    value = transformer->transformedValue(value);
            return value;
        };
        QVariant value = read();
        // The value's type picks the one role that gets it: an image answers DecorationRole,
        // anything else DisplayRole. A request for the other role gets an empty variant and does
        // not notify the delegate.
        bool isImage = value.metaType() == QMetaType::fromType<QImage>();
        // A cell about to be drawn reads its value once: a text as DisplayRole, a picture as
        // DecorationRole. The delegate hears of it then, and may put the value in place
        // (artwork from a cache), so the value is read again after it.
        if (role == (isImage ? Qt::DecorationRole : Qt::DisplayRole)) {
            if (ZVTableViewDelegate *delegate = _table->tableDelegate()) {
                delegate->tableWillDisplayCell(_table, column.identifier, index.row());
                value = read();
                // The delegate may have turned a text into a picture or the reverse, so the kind
                // is worked out again before the role is answered.
                isImage = value.metaType() == QMetaType::fromType<QImage>();
            }
        }
        if (role == Qt::DecorationRole)
            return isImage ? value : QVariant();
        return isImage ? QVariant() : value;
    }
    case Qt::AccessibleTextRole: {
        // What the cell draws; else its tool tip; else the column's name (a mark or a
        // picture), so that no cell is nameless.
        const ZVTableCell *cell = _table->cellForColumn(index.column());
        // The base accessibleText() reads DisplayRole, so for a text value this also tells the
        // delegate that the cell is about to be displayed.
        QString text = cell ? cell->accessibleText(index) : QString();
        if (text.isEmpty())
            text = data(index, Qt::ToolTipRole).toString();
        if (text.isEmpty()) {
            const ZVTableColumn &column = _table->column(index.column());
            text = column.title.isEmpty() ? column.identifier : column.title;
        }
        return text;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(_table->column(index.column()).alignment);
    case Qt::ToolTipRole:
        if (ZVTableViewDelegate *delegate = _table->tableDelegate()) {
            const QString tip = delegate->tableToolTip(
                _table, _table->column(index.column()).identifier, index.row());
            // A null string means no tool tip, while an empty but non-null one is passed on.
            return tip.isNull() ? QVariant() : QVariant(tip);
        }
        return QVariant();
    case ZVTableView::CellEnabledRole:
        if (ZVTableViewDelegate *delegate = _table->tableDelegate())
            return delegate->tableCellIsEnabled(_table, _table->column(index.column()).identifier,
                                                index.row());
        return true;
    case ZVTableView::RowObjectRole:
        return _table->rowObject(index.row());
    case ZVTableView::ItemRole:
        return _table->itemValue(index.row());
    default:
        return QVariant();
    }
}

QVariant ZVTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= _table->columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return _table->column(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(_table->column(section).alignment);
    return QVariant();
}

Qt::ItemFlags ZVTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A cell the delegate reports as disabled keeps these flags. CellEnabledRole carries that
    // state separately, so the row can still be selected and dragged.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void ZVTableModel::reset()
{
    // There is no stored data to swap between the two calls; the pair makes the view discard its
    // indexes and ask for the counts again.
    beginResetModel();
    endResetModel();
}
