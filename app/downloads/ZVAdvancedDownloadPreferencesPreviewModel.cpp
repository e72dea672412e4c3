/*
 * Presents a flat list of folder and file names as a chain of nested rows, so that a tree view
 * shows them as a path. Each index carries its position in the list as internal id; rowNumber
 * reads it back, with -1 for the root, and the structure and data methods work from that number.
 * There are no node objects, so setItems swaps the list inside a model reset: ids handed out
 * earlier would otherwise stand for other items.
 */
#include "ZVAdvancedDownloadPreferencesPreviewModel.h"

ZVAdvancedDownloadPreferencesPreviewModel::ZVAdvancedDownloadPreferencesPreviewModel(
    QObject *parent)
    : QAbstractItemModel(parent)
{}

void ZVAdvancedDownloadPreferencesPreviewModel::setItems(const QList<Item> &items)
{
    beginResetModel();
    _items = items;
    endResetModel();
}

void ZVAdvancedDownloadPreferencesPreviewModel::setIcons(const QIcon &folderIcon,
                                                         const QIcon &fileIcon)
{
    _folderIcon = folderIcon;
    _fileIcon = fileIcon;
    if (!_items.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(0, 0), {Qt::DecorationRole});
}

qsizetype ZVAdvancedDownloadPreferencesPreviewModel::rowNumber(const QModelIndex &index)
{
    return index.isValid() ? qsizetype(index.internalId()) : -1;
}

QModelIndex ZVAdvancedDownloadPreferencesPreviewModel::index(int row, int column,
                                                             const QModelIndex &parent) const
{
    // Every row is the only child of the one before it; the index carries its row number.
    const qsizetype number = rowNumber(parent) + 1;
    // With three items the root gives number 0 and the last row, 2, gives 3, which is past the
    // end, so it has no child.
    if (row != 0 || column != 0 || number >= _items.size())
        return {};
    return createIndex(0, 0, quintptr(number));
}

QModelIndex ZVAdvancedDownloadPreferencesPreviewModel::parent(const QModelIndex &child) const
{
    const qsizetype number = rowNumber(child);
    // Row 0 hangs from the root, so it answers an invalid index like the root itself; row 2
    // answers an index with id 1.
    if (number <= 0)
        return {};
    return createIndex(0, 0, quintptr(number - 1));
}

int ZVAdvancedDownloadPreferencesPreviewModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    // For the root this is -1 + 1 = 0, so an empty list has no rows.
    return rowNumber(parent) + 1 < _items.size() ? 1 : 0;
}

int ZVAdvancedDownloadPreferencesPreviewModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ZVAdvancedDownloadPreferencesPreviewModel::data(const QModelIndex &index, int role) const
{
    const qsizetype number = rowNumber(index);
    if (number < 0 || number >= _items.size())
        return {};
    const Item &item = _items.at(number);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item.name;
    case Qt::DecorationRole:
        // A type other than File gets the folder icon.
        return item.type == Item::File ? _fileIcon : _folderIcon;
    default:
        return {};
    }
}

QVariant ZVAdvancedDownloadPreferencesPreviewModel::headerData(int section,
                                                               Qt::Orientation orientation,
                                                               int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return kPreviewColumn;
    return {};
}

Qt::ItemFlags ZVAdvancedDownloadPreferencesPreviewModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
