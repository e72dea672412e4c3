#pragma once

#include "ZVArtworkSource.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

// The sources outline's rows: the four source rows at the root, in source order, each with
// its candidates as children in the order delivered. The "name" column's value is the row's
// object (SourceRole or ResultRole). Source rows cannot be selected; a candidate only while
// its source is not working. Main thread only.
class ZVArtworkSourcesModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr int SourceRole = Qt::UserRole + 1;
    static constexpr int ResultRole = Qt::UserRole + 2;

    explicit ZVArtworkSourcesModel(QObject *parent = nullptr);

    void setSources(const QList<ZVArtworkSource *> &sources);
    ZVArtworkSource *sourceAt(int row) const;
    // Re-reads the sources' results.
    void reload();

    // Null for a source row.
    ZVArtworkSearchResultPtr resultForIndex(const QModelIndex &index) const;
    ZVArtworkSource *sourceForIndex(const QModelIndex &index) const;
    QModelIndex indexForResult(const ZVArtworkSearchResult *result) const;
    QModelIndex indexForSource(int source) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<QPointer<ZVArtworkSource>> _sources;
    QList<QList<ZVArtworkSearchResultPtr>> _results; // as read at the last reload
};
