#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QString>

// One row of the naming sheet's preview: a folder level or the file.
struct ZVAdvancedDownloadPreferencesPreviewItem
{
    enum Type { Folder = 0, File = 1 };

    int type = Folder;
    QString name;

    bool operator==(const ZVAdvancedDownloadPreferencesPreviewItem &) const = default;
};

// The naming sheet's preview as a chain: the root's one child is row 0, row i's one child
// is row i + 1, and the last row has none. Each row shows its name with the folder icon or
// the file icon. Its one column is "Preview". Main thread only.
class ZVAdvancedDownloadPreferencesPreviewModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    using Item = ZVAdvancedDownloadPreferencesPreviewItem;

    static inline const QString kPreviewColumn = QStringLiteral("Preview");

    explicit ZVAdvancedDownloadPreferencesPreviewModel(QObject *parent = nullptr);

    QList<Item> items() const { return _items; }
    // Replaces every row (a model reset).
    void setItems(const QList<Item> &items);
    void setIcons(const QIcon &folderIcon, const QIcon &fileIcon);

    // The row number an index stands for; -1 for the root.
    static qsizetype rowNumber(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<Item> _items;
    QIcon _folderIcon;
    QIcon _fileIcon;
};
