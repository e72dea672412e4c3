/*
 * Presents a tree of shared items to Qt views through a mirror of nodes, one for each row, whose
 * addresses serve as the internal pointers of the indexes. An item may stand in several rows, so a
 * map leads from it to all its nodes. setContent() builds the mirror, insertItem() and
 * removeItem() change items and mirror together, and item signals lead through the map to
 * dataChanged or to a comparison in updateChildren(). Node changes must stay between the matching
 * begin and end calls, and the map must follow them.
 */
#include "SourceListModel.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// Children that contain their own ancestors would never end; the source list is two or
// three levels deep.
constexpr int kMaxDepth = 32;

} // namespace

SourceListModel::SourceListModel(QObject *parent)
    : QAbstractItemModel(parent)
{}

SourceListModel::~SourceListModel() = default;

// The item's count limits how many children are shown. Nulls go after the cut, so the result can
// be shorter than the count: with a count of 3, the list a, null, b, c becomes a, b.
QList<SourceItemPtr> SourceListModel::childItems(const SourceItem &item)
{
    const int count = item.countOfChildren();
    if (count <= 0)
        return {};
    QList<SourceItemPtr> children = item.children();
    if (children.size() > count)
        children.resize(count);
    children.removeAll(nullptr);
    return children;
}

// Builds the node and, through buildChildren(), everything below it; depth is the node's own, 0 at
// the top level.
std::unique_ptr<SourceListModel::Node> SourceListModel::makeNode(const SourceItemPtr &item,
                                                                 Node *parent, int depth)
{
    auto node = std::make_unique<Node>();
    node->item = item;
    node->parent = parent;
    _nodesByItem.insert(item.get(), node.get());
    // Unique connections keep a signal from arriving twice when the item has several rows or gets
    // a new node later. They stay when a node is dropped; the slots then find nothing in the map.
    connect(item.get(), &SourceItem::itemDidChange, this, &SourceListModel::itemDidChange,
            Qt::UniqueConnection);
    connect(item.get(), &SourceItem::childrenDidChange, this,
            &SourceListModel::itemChildrenDidChange, Qt::UniqueConnection);
    buildChildren(node.get(), depth + 1);
    return node;
}

void SourceListModel::buildChildren(Node *node, int depth)
{
    node->children.clear();
    // The depth limit ends the recursion for an item that is its own descendant.
    if (!node->item || depth > kMaxDepth)
        return;
    for (const SourceItemPtr &child : childItems(*node->item))
        node->children.push_back(makeNode(child, node, depth));
}

// Takes the nodes below this one out of the map, but not the node itself, whose entry the caller
// removes. It must run before the nodes are destroyed, or the map would keep dangling pointers.
void SourceListModel::forgetNodes(Node *node)
{
    for (const auto &child : node->children) {
        _nodesByItem.remove(child->item.get(), child.get());
        forgetNodes(child.get());
    }
}

void SourceListModel::setContent(const QList<SourceItemPtr> &items)
{
    beginResetModel();
    forgetNodes(&_root);
    _root.children.clear();
    _content = items;
    // Without nulls, positions here equal the top-level rows, which insertItem() and removeItem()
    // rely on.
    _content.removeAll(nullptr);
    for (const SourceItemPtr &item : std::as_const(_content))
        _root.children.push_back(makeNode(item, &_root, 0));
    endResetModel();
}

bool SourceListModel::insertItem(const SourceItemPtr &item, int row, const QModelIndex &parent)
{
    if (!item)
        return false;
    Node *parentNode = parent.isValid() ? nodeForIndex(parent) : &_root;
    if (!parentNode || row < 0 || row > int(parentNode->children.size()))
        return false;
    int depth = 0;
    // Counts the steps up to the root, which gives the new item's depth: 0 at the top level, 1
    // under a top-level row.
    for (const Node *n = parentNode; n != &_root; n = n->parent)
        ++depth;
    beginInsertRows(parent, row, row);
    if (parentNode == &_root) {
        _content.insert(row, item);
    } else {
        QList<SourceItemPtr> children = parentNode->item->children();
        // The item's own list may differ in length from the rows shown, so the position is held to
        // its end.
        children.insert(std::min<qsizetype>(row, children.size()), item);
        // Blocked so that a childrenDidChange from setChildren() cannot rebuild these rows in the
        // middle of the insertion, which is done by hand below.
        QSignalBlocker blocker(parentNode->item.get());
        parentNode->item->setChildren(children);
    }
    parentNode->children.insert(parentNode->children.begin() + row,
                                makeNode(item, parentNode, depth));
    endInsertRows();
    return true;
}

bool SourceListModel::removeItem(const QModelIndex &index)
{
    Node *node = nodeForIndex(index);
    if (!node)
        return false;
    Node *parentNode = node->parent;
    const int row = rowOfNode(node);
    beginRemoveRows(index.parent(), row, row);
    // This copy keeps the item alive until its map entry is gone and the node erased.
    const SourceItemPtr item = node->item;
    if (parentNode == &_root) {
        _content.removeAt(row);
    } else {
        QList<SourceItemPtr> children = parentNode->item->children();
        // Found by item instead of by row, as nulls in the item's list have no row.
        children.removeOne(item);
        QSignalBlocker blocker(parentNode->item.get());
        parentNode->item->setChildren(children);
    }
    _nodesByItem.remove(item.get(), node);
    forgetNodes(node);
    parentNode->children.erase(parentNode->children.begin() + row);
    endRemoveRows();
    return true;
}

void SourceListModel::itemDidChange()
{
    const auto *item = qobject_cast<const SourceItem *>(sender());
    if (!item)
        return;
    const QList<Node *> nodes = _nodesByItem.values(item);
    // Each row showing the item is reported; without a role list, dataChanged stands for all
    // roles.
    for (const Node *node : nodes) {
        const QModelIndex index = indexForNode(node);
        Q_EMIT dataChanged(index, index);
    }
}

void SourceListModel::itemChildrenDidChange()
{
    const auto *item = qobject_cast<const SourceItem *>(sender());
    if (!item)
        return;
    // A copy, because rebuilding changes the map during the loop.
    const QList<Node *> nodes = _nodesByItem.values(item);
    for (Node *node : nodes) {
        // Rebuilding one row may have dropped another row of the same item below it.
        if (_nodesByItem.contains(item, node))
            rebuildChildren(node);
    }
}

void SourceListModel::rebuildChildren(Node *node)
{
    int depth = 0;
    // Stops at the top-level ancestor: 0 for a top-level node, 1 for its child.
    for (const Node *n = node; n->parent && n->parent != &_root; n = n->parent)
        ++depth;
    updateChildren(node, depth);
}

// Brings a node's rows in line with its item's children and then does the same below the rows that
// stay. For a, b, c becoming a, d, c, the kept items are a, c in both orders, so b is removed and
// d inserted at row 1. For a, b becoming b, a the orders differ, and both rows are made again.
void SourceListModel::updateChildren(Node *node, int depth)
{
    if (!node->item || depth > kMaxDepth)
        return;
    // Stays valid throughout, since only rows below this node change.
    const QModelIndex index = indexForNode(node);
    const QList<SourceItemPtr> items = childItems(*node->item);

    // Rows of the items that stay keep their place (and so their selection and expansion in
    // the view) when those items keep their order; otherwise every row is made again.
    QSet<const SourceItem *> oldSet;
    for (const auto &child : node->children)
        oldSet.insert(child->item.get());
    QSet<const SourceItem *> newSet;
    for (const SourceItemPtr &item : items)
        newSet.insert(item.get());
    QList<const SourceItem *> keptInOldOrder;
    for (const auto &child : node->children) {
        if (newSet.contains(child->item.get()))
            keptInOldOrder.append(child->item.get());
    }
    QList<const SourceItem *> keptInNewOrder;
    for (const SourceItemPtr &item : items) {
        if (oldSet.contains(item.get()))
            keptInNewOrder.append(item.get());
    }
    // A repeated item makes a set smaller than its list. Rows could then not be matched by item,
    // so they are all replaced.
    const bool unique = oldSet.size() == qsizetype(node->children.size())
                        && newSet.size() == items.size();

    if (!unique || keptInOldOrder != keptInNewOrder) {
        // An empty range would end at row -1, which beginRemoveRows() does not accept; the return
        // below guards the insertion likewise.
        if (!node->children.empty()) {
            beginRemoveRows(index, 0, int(node->children.size()) - 1);
            forgetNodes(node);
            node->children.clear();
            endRemoveRows();
        }
        if (items.isEmpty())
            return;
        beginInsertRows(index, 0, int(items.size()) - 1);
        for (const SourceItemPtr &child : items)
            node->children.push_back(makeNode(child, node, depth + 1));
        endInsertRows();
        return;
    }

    // From the last row up, so a removal does not shift rows still to be visited.
    for (int row = int(node->children.size()) - 1; row >= 0; --row) {
        Node *child = node->children[row].get();
        if (newSet.contains(child->item.get()))
            continue;
        beginRemoveRows(index, row, row);
        _nodesByItem.remove(child->item.get(), child);
        forgetNodes(child);
        node->children.erase(node->children.begin() + row);
        endRemoveRows();
    }
    // The rows left are now a part of the new list in the same order. At each position the row
    // either matches or its item is missing and goes in here, pushing the rest down.
    for (int row = 0; row < int(items.size()); ++row) {
        if (row < int(node->children.size()) && node->children[row]->item == items[row]) {
            updateChildren(node->children[row].get(), depth + 1);
            continue;
        }
        beginInsertRows(index, row, row);
        node->children.insert(node->children.begin() + row,
                              makeNode(items[row], node, depth + 1));
        endInsertRows();
    }
}

// An index carries a bare node pointer, so it must not be used after its row is removed or the
// model reset. Indexes of another model are refused, as their pointer means something else.
SourceListModel::Node *SourceListModel::nodeForIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node *>(index.internalPointer());
}

// Searches the siblings, since nodes do not store a row that each insertion would have to correct.
int SourceListModel::rowOfNode(const Node *node) const
{
    if (!node || !node->parent)
        return -1;
    const auto &siblings = node->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [node](const auto &sibling) { return sibling.get() == node; });
    return it == siblings.end() ? -1 : int(it - siblings.begin());
}

QModelIndex SourceListModel::indexForNode(const Node *node) const
{
    if (!node || node == &_root)
        return {};
    const int row = rowOfNode(node);
    if (row < 0)
        return {};
    return createIndex(row, 0, const_cast<Node *>(node));
}

SourceItem *SourceListModel::itemForIndex(const QModelIndex &index) const
{
    const Node *node = nodeForIndex(index);
    return node ? node->item.get() : nullptr;
}

SourceItemPtr SourceListModel::sharedItemForIndex(const QModelIndex &index) const
{
    const Node *node = nodeForIndex(index);
    return node ? node->item : nullptr;
}

QModelIndex SourceListModel::indexForItem(const SourceItem *item) const
{
    if (!item)
        return {};
    // The row met first in display order.
    for (const QModelIndex &index : allIndexes()) {
        if (itemForIndex(index) == item)
            return index;
    }
    return {};
}

// Collects rows from the node upwards, putting each in front: the first child of the second
// top-level row gives 1, 0. An invalid index gives an empty path.
QList<int> SourceListModel::indexPathForIndex(const QModelIndex &index) const
{
    QList<int> path;
    for (const Node *node = nodeForIndex(index); node && node != &_root; node = node->parent)
        path.prepend(rowOfNode(node));
    return path;
}

QModelIndex SourceListModel::indexForIndexPath(const QList<int> &indexPath) const
{
    if (indexPath.isEmpty())
        return {};
    const Node *node = &_root;
    for (int row : indexPath) {
        // A path that no longer fits the tree gives an invalid index, not the nearest row.
        if (row < 0 || row >= int(node->children.size()))
            return {};
        node = node->children[size_t(row)].get();
    }
    return indexForNode(node);
}

QList<QModelIndex> SourceListModel::allIndexes() const
{
    QList<QModelIndex> result;
    // Depth first, each row before its children, as in a fully expanded view. The std::function is
    // what lets the lambda call itself.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < rowCount(parent); ++row) {
            const QModelIndex child = index(row, 0, parent);
            result.append(child);
            walk(child);
        }
    };
    walk(QModelIndex());
    return result;
}

QByteArray SourceListModel::archivedIndexPath(const QList<int> &indexPath)
{
    QVariantList rows;
    for (int row : indexPath)
        rows.append(row);
    return zv::KeyedArchiver::archivedDataWithRootObject(rows);
}

// Refuses the whole path if a single entry is no number. Rows are not checked against the tree;
// indexForIndexPath() does that.
std::optional<QList<int>> SourceListModel::unarchivedIndexPath(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    zv::Error error;
    const QVariant root = zv::KeyedUnarchiver::unarchiveObjectWithData(
        data, &error, zv::KeyedUnarchiver::untrustedLimits());
    if (error || root.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<int> path;
    for (const QVariant &value : root.toList()) {
        bool ok = false;
        const int row = value.toInt(&ok);
        if (!ok)
            return std::nullopt;
        path.append(row);
    }
    return path;
}

QModelIndex SourceListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const Node *parentNode = parent.isValid() ? nodeForIndex(parent) : &_root;
    if (!parentNode || row >= int(parentNode->children.size()))
        return {};
    return createIndex(row, 0, parentNode->children[size_t(row)].get());
}

QModelIndex SourceListModel::parent(const QModelIndex &child) const
{
    const Node *node = nodeForIndex(child);
    // The root node has no index of its own, so top-level rows answer an invalid parent.
    if (!node || !node->parent || node->parent == &_root)
        return {};
    return indexForNode(node->parent);
}

int SourceListModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const Node *node = parent.isValid() ? nodeForIndex(parent) : &_root;
    return node ? int(node->children.size()) : 0;
}

int SourceListModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant SourceListModel::data(const QModelIndex &index, int role) const
{
    SourceItem *item = itemForIndex(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item->name();
    case Qt::ToolTipRole:
        // Header rows have no tooltip.
        if (item->isGroupItem())
            return {};
        return item->tooltip();
    case Qt::DecorationRole: {
        const QImage image = item->image();
        return image.isNull() ? QVariant() : QVariant(image);
    }
    case Qt::AccessibleDescriptionRole:
        // The count its badge shows, for those who cannot see it.
        if (item->showsStatus() && item->statusType() == SourceItem::kStatusCount
            && item->statusValue() > 0)
            return QString::number(qint64(item->statusValue()));
        return {};
    case SourceItemRole:
        // The delegates read this pointer back to reach the item; it gives them no share in
        // ownership.
        return QVariant::fromValue(static_cast<void *>(item));
    default:
        return {};
    }
}

bool SourceListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    SourceItem *item = itemForIndex(index);
    if (!item || role != Qt::EditRole || !item->isEditable())
        return false;
    // No dataChanged is emitted here; itemDidChange() does that on the item's own signal.
    item->setName(value.toString());
    return true;
}

Qt::ItemFlags SourceListModel::flags(const QModelIndex &index) const
{
    const SourceItem *item = itemForIndex(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // Headers stay enabled but cannot be selected.
    if (!item->isGroupItem())
        flags |= Qt::ItemIsSelectable;
    if (item->isEditable())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant SourceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("name");
    return {};
}
