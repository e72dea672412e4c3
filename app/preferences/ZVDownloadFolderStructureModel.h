#pragma once

#include "ZVDownloadFolderLevel.h"

#include <QAbstractItemModel>
#include <QList>
#include <QString>

namespace zv {
class UserDefaults;
}

// The drag format of folder components in the structure editor: the dragged component
// numbers, in order (a versioned QDataStream of a list of 32-bit integers).
inline constexpr QLatin1StringView ZVDownloadFolderPboardType{
    "application/x-zarvel-download-folder-components"};

// The download folder structure ("downloadFolderStructure", an ordered list of component
// numbers) as a tree for a QTreeView: a single chain in which every component is the one
// child of the component before it, the first under the root. Rows are identified by their
// component number (present at most once). Every change is stored at once and the tree
// reset; changes made to the setting elsewhere reset it too. Main thread only.
class ZVDownloadFolderStructureModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    using Component = ZVDownloadFolderLevel;
    static constexpr int ComponentCount = kDownloadFolderLevelCount;
    static const QString kStructureKey;

    explicit ZVDownloadFolderStructureModel(zv::UserDefaults &defaults, QObject *parent = nullptr);

    // "Label", "Release Name", "Artist(s)", "Release Date", "Download Date"; "" for any other.
    static QString stringForDownloadFolder(int component);

    // The stored chain, without numbers out of range or repeated.
    QList<int> structure() const { return _structure; }

    // Appends the component, or inserts it right after `after` when that is in the chain.
    // A component already in the chain is not added again.
    void addComponent(int component, int after = -1);
    // Removes the component at this position of the chain; out of range does nothing.
    void removeComponentAt(int position);
    // Moves the components, in order, each directly after the one before it, the first
    // after `target` (at the start with -1). Components not in the chain and a target among
    // the moved ones (a drop onto itself) change nothing.
    bool moveComponents(const QList<int> &components, int target);

    // The chain position of a row, and the row of a position.
    int positionOf(const QModelIndex &index) const;
    QModelIndex indexForPosition(int position) const;

    static QByteArray encodeComponents(const QList<int> &components);
    // Empty for data that is not such a list (or an unreasonable one).
    static QList<int> decodeComponents(const QByteArray &data);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

Q_SIGNALS:
    // After every reset, so that the view expands its rows again.
    void structureReloaded();

private:
    void store(const QList<int> &structure);
    void reloadFromDefaults();

    zv::UserDefaults &_defaults;
    QList<int> _structure;
};
