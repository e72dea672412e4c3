#pragma once

#include "SourceItem.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

// The tree of the source list: one node per row, mirroring the SourceItems from the
// top-level items down through each item's children (countOfChildren of them; none for a
// leaf). It follows its items: a changed item redraws its rows, an item whose children
// changed (refresh, setChildren) has its rows read again. One column, "name".
//
// Index paths (row numbers from the top level down) name nodes across runs; they are
// archived as keyed archives of an array of numbers. Main thread only.
class SourceListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The item of an index, as a pointer (SourceItem *) in a QVariant.
    static constexpr int SourceItemRole = Qt::UserRole + 1;

    explicit SourceListModel(QObject *parent = nullptr);
    ~SourceListModel() override;

    // The top-level items; setting them rebuilds the whole tree.
    QList<SourceItemPtr> content() const { return _content; }
    void setContent(const QList<SourceItemPtr> &items);

    // Inserts an item at row of parent (the top level for an invalid parent), into the
    // parent item's children too; false when the place does not exist.
    bool insertItem(const SourceItemPtr &item, int row, const QModelIndex &parent = {});
    // Removes the row and its item from the parent item's children; false for no row.
    bool removeItem(const QModelIndex &index);

    SourceItem *itemForIndex(const QModelIndex &index) const;
    SourceItemPtr sharedItemForIndex(const QModelIndex &index) const;
    // The first row that shows the item, or an invalid index.
    QModelIndex indexForItem(const SourceItem *item) const;
    QList<int> indexPathForIndex(const QModelIndex &index) const;
    // An invalid index when the path names no row.
    QModelIndex indexForIndexPath(const QList<int> &indexPath) const;
    // Every row, depth first in display order.
    QList<QModelIndex> allIndexes() const;

    static QByteArray archivedIndexPath(const QList<int> &indexPath);
    // Nothing for data that holds no index path.
    static std::optional<QList<int>> unarchivedIndexPath(const QByteArray &data);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private Q_SLOTS:
    void itemDidChange();
    void itemChildrenDidChange();

private:
    struct Node
    {
        SourceItemPtr item;
        Node *parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node *nodeForIndex(const QModelIndex &index) const;
    QModelIndex indexForNode(const Node *node) const;
    int rowOfNode(const Node *node) const;
    std::unique_ptr<Node> makeNode(const SourceItemPtr &item, Node *parent, int depth);
    void buildChildren(Node *node, int depth);
    void forgetNodes(Node *node);
    static QList<SourceItemPtr> childItems(const SourceItem &item);
    // Brings a node's rows in line with its item's children: rows of items that stay are
    // kept (rows of new items inserted, of items gone removed) and brought in line in turn.
    void rebuildChildren(Node *node);
    void updateChildren(Node *node, int depth);

    QList<SourceItemPtr> _content;
    Node _root;
    QMultiHash<const SourceItem *, Node *> _nodesByItem;
};
