/*
 * Presents an ordered list of component numbers as a tree with one child at each level, and keeps
 * the list in step with a setting. Its indexes differ only in their internal id, which is the
 * position in the list, so parent and child are one position away. Edits build a new list and hand
 * it to store, which resets the model and writes the setting; changes made elsewhere come in
 * through reloadFromDefaults. A drag carries component numbers, not positions, and its drop ends
 * in moveComponents.
 */
#include "ZVDownloadFolderStructureModel.h"

#include "foundation/UserDefaults.h"

#include <QDataStream>
#include <QFileIconProvider>
#include <QIODevice>
#include <QMetaObject>
#include <QMimeData>
#include <QThread>

#include <algorithm>

const QString ZVDownloadFolderStructureModel::kStructureKey
    = QStringLiteral("downloadFolderStructure");

namespace {

// Written first in the drag data; decodeComponents refuses any other value, so a change of layout
// needs a new number.
constexpr quint32 kDragFormatVersion = 1;

// Drops values that do not convert to an integer and keeps the first of repeated ones: 2, "x", 2,
// 0 becomes 2, 0.
QList<int> cleaned(const QVariantList &values)
{
    QList<int> chain;
    for (const QVariant &value : values) {
        bool ok = false;
        const int component = value.toInt(&ok);
        if (ok && !chain.contains(component))
            chain.append(component);
    }
    return chain;
}

} // namespace

ZVDownloadFolderStructureModel::ZVDownloadFolderStructureModel(zv::UserDefaults &defaults,
                                                               QObject *parent)
    : QAbstractItemModel(parent)
    , _defaults(defaults)
{
    _structure = cleaned(_defaults.arrayForKey(kStructureKey));
    _defaults.addObserver(
        kStructureKey,
        [this](const QString &, const QVariant &) {
            // Runs at once when the setting changes on the model's thread and is queued to that
            // thread otherwise, so the reset happens where the views live.
            QMetaObject::invokeMethod(this, [this] { reloadFromDefaults(); });
        },
        this);
}

QString ZVDownloadFolderStructureModel::stringForDownloadFolder(int component)
{
    // Tested before the cast, so that the switch only sees numbers below ComponentCount.
    if (component < 0 || component >= ComponentCount)
        return QString();
    switch (Component(component)) {
    case Component::Label:
        return tr("Label");
    case Component::ReleaseName:
        return tr("Release Name");
    case Component::Artists:
        return tr("Artist(s)");
    case Component::ReleaseDate:
        return tr("Release Date");
    case Component::DownloadDate:
        return tr("Download Date");
    }
    return QString();
}

void ZVDownloadFolderStructureModel::reloadFromDefaults()
{
    const QList<int> stored = cleaned(_defaults.arrayForKey(kStructureKey));
    // Equal lists are what this model's own writes look like. A reset for them would make the view
    // lose its expanded rows for nothing.
    if (stored == _structure)
        return;
    beginResetModel();
    _structure = stored;
    endResetModel();
    Q_EMIT structureReloaded();
}

void ZVDownloadFolderStructureModel::store(const QList<int> &structure)
{
    beginResetModel();
    _structure = structure;
    endResetModel();
    QVariantList values;
    for (int component : structure)
        values.append(component);
    // Written after the list is replaced, so that the observer finds both equal and stops. In the
    // other order a single edit could reset the tree twice.
    _defaults.setObject(values, kStructureKey);
    Q_EMIT structureReloaded();
}

void ZVDownloadFolderStructureModel::setStructure(const QList<int> &structure)
{
    QVariantList values;
    for (int component : structure)
        values.append(component);
    store(cleaned(values));
}

void ZVDownloadFolderStructureModel::addComponent(int component, int after)
{
    if (_structure.contains(component))
        return;
    QList<int> chain = _structure;
    // An `after` that is not in the chain, such as the default -1, gives a negative position and
    // so an append. With 0, 2 in the chain, adding 4 after 0 gives 0, 4, 2.
    const int position = chain.indexOf(after);
    if (position < 0)
        chain.append(component);
    else
        chain.insert(position + 1, component);
    store(chain);
}

void ZVDownloadFolderStructureModel::removeComponentAt(int position)
{
    if (position < 0 || position >= _structure.size())
        return;
    // The component that followed the removed one becomes the child of the one before it, so the
    // chain has no gap.
    QList<int> chain = _structure;
    chain.removeAt(position);
    store(chain);
}

bool ZVDownloadFolderStructureModel::moveComponents(const QList<int> &components, int target)
{
    if (components.isEmpty() || components.contains(target))
        return false;
    if (target >= 0 && !_structure.contains(target))
        return false;
    // Every component is checked before anything moves, so a refused move leaves the chain
    // untouched. Repeats are dropped, as they would otherwise be inserted twice.
    QList<int> moved;
    for (int component : components) {
        if (!_structure.contains(component))
            return false;
        if (!moved.contains(component))
            moved.append(component);
    }
    // The block comes out first, then the target is found again and the block goes in
    // after it in its dragged order.
    QList<int> chain = _structure;
    for (int component : moved)
        chain.removeAll(component);
    // The target's position can shift once the block is out. Moving 1 after 3 in 0, 1, 2, 3, 4
    // leaves 0, 2, 3, 4, where 3 is at position 2; inserting at 3 gives 0, 2, 3, 1, 4.
    int insertAt = target < 0 ? 0 : chain.indexOf(target) + 1;
    for (int component : moved)
        chain.insert(insertAt++, component);
    // A move that changes nothing still succeeds, but without a write or a reset.
    if (chain == _structure)
        return true;
    store(chain);
    return true;
}

int ZVDownloadFolderStructureModel::positionOf(const QModelIndex &index) const
{
    return index.isValid() ? int(index.internalId()) : -1;
}

QModelIndex ZVDownloadFolderStructureModel::indexForPosition(int position) const
{
    if (position < 0 || position >= _structure.size())
        return {};
    // Row and column are 0 for every component, so the id alone tells indexes apart. It is a
    // position, not a component number, and stands for another component once the chain changes.
    return createIndex(0, 0, quintptr(position));
}

QByteArray ZVDownloadFolderStructureModel::encodeComponents(const QList<int> &components)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    // Two 32-bit header fields, then 32 bits for each component: two components take 16 bytes.
    stream << kDragFormatVersion << quint32(components.size());
    for (int component : components)
        stream << qint32(component);
    return data;
}

QList<int> ZVDownloadFolderStructureModel::decodeComponents(const QByteArray &data)
{
    QDataStream stream(data);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 version = 0;
    quint32 count = 0;
    stream >> version >> count;
    // The count is limited before the loop, so damaged data cannot make it run long. An empty list
    // is refused too.
    if (stream.status() != QDataStream::Ok || version != kDragFormatVersion || count == 0
        || count > 64)
        return {};
    QList<int> components;
    for (quint32 i = 0; i < count; ++i) {
        qint32 component = 0;
        stream >> component;
        components.append(component);
    }
    // One check after the loop is enough, because a read past the end leaves the stream's status
    // failed. Extra bytes after the last component are refused as well.
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return {};
    return components;
}

QModelIndex ZVDownloadFolderStructureModel::index(int row, int column,
                                                  const QModelIndex &parent) const
{
    if (row != 0 || column != 0)
        return {};
    // The root's child is position 0, and a component's child is the next position. Past the last
    // one, indexForPosition returns an invalid index.
    return indexForPosition(parent.isValid() ? positionOf(parent) + 1 : 0);
}

QModelIndex ZVDownloadFolderStructureModel::parent(const QModelIndex &child) const
{
    const int position = positionOf(child);
    // Position 0 has the root as its parent, and an invalid index (-1) gives the same answer.
    return position > 0 ? indexForPosition(position - 1) : QModelIndex();
}

int ZVDownloadFolderStructureModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    // With three components, position 1 has one child (2 < 3) and position 2 has none.
    const int next = parent.isValid() ? positionOf(parent) + 1 : 0;
    return next < _structure.size() ? 1 : 0;
}

int ZVDownloadFolderStructureModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool ZVDownloadFolderStructureModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant ZVDownloadFolderStructureModel::data(const QModelIndex &index, int role) const
{
    const int position = positionOf(index);
    if (position < 0 || position >= _structure.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return stringForDownloadFolder(_structure.at(position));
    case Qt::DecorationRole: {
        // Looked up on first use and then shared by all rows.
        static const QIcon folder = QFileIconProvider().icon(QFileIconProvider::Folder);
        return folder;
    }
    case Qt::UserRole:
        return _structure.at(position);
    default:
        return {};
    }
}

Qt::ItemFlags ZVDownloadFolderStructureModel::flags(const QModelIndex &index) const
{
    // The root accepts drops too, which lets a component be dropped outside the rows to go to the
    // start of the chain.
    Qt::ItemFlags flags = Qt::ItemIsDropEnabled;
    if (index.isValid())
        flags |= Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    return flags;
}

QStringList ZVDownloadFolderStructureModel::mimeTypes() const
{
    return {ZVDownloadFolderPboardType};
}

QMimeData *ZVDownloadFolderStructureModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> positions;
    for (const QModelIndex &index : indexes) {
        const int position = positionOf(index);
        if (position >= 0 && position < _structure.size() && !positions.contains(position))
            positions.append(position);
    }
    // The selection can arrive in any order; sorting puts the components in chain order. With 3,
    // 1, 4 in the chain, selecting 4 and then 3 still encodes 3, 4.
    std::sort(positions.begin(), positions.end());
    QList<int> components;
    for (int position : positions)
        components.append(_structure.at(position));
    auto *data = new QMimeData;
    data->setData(ZVDownloadFolderPboardType, encodeComponents(components));
    return data;
}

Qt::DropActions ZVDownloadFolderStructureModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions ZVDownloadFolderStructureModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

bool ZVDownloadFolderStructureModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int,
                                                     int, const QModelIndex &) const
{
    // Looks only at the format while dragging; the content is decoded and checked on the drop
    // itself.
    return data && data->hasFormat(ZVDownloadFolderPboardType);
}

bool ZVDownloadFolderStructureModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int,
                                                  int, const QModelIndex &parent)
{
    if (action == Qt::IgnoreAction || !data || !data->hasFormat(ZVDownloadFolderPboardType))
        return false;
    const QList<int> components = decodeComponents(data->data(ZVDownloadFolderPboardType));
    if (components.isEmpty())
        return false;
    // The row dropped on becomes the target. Without one the position is -1, and so is the target,
    // which puts the components at the start.
    const int position = positionOf(parent);
    const int target = position >= 0 && position < _structure.size() ? _structure.at(position) : -1;
    // The model moves the rows itself; the view's removal of the dragged rows afterwards
    // (removeRows) is not taken up.
    return moveComponents(components, target);
}
