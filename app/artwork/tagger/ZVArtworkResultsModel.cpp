/*
 * Keeps the candidates as a flat list, sorted when an ordering is set. setResults replaces the
 * list through a model reset, while setOrdering and rearrange move rows within a layout change, so
 * that selections held by views follow their candidates. resultDidChange only announces new data;
 * a change that affects the order needs rearrange as well.
 */
#include "ZVArtworkResultsModel.h"

#include "ZVSharedRows.h"

#include <algorithm>

ZVArtworkResultsModel::ZVArtworkResultsModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int ZVArtworkResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_results.size());
}

QVariant ZVArtworkResultsModel::data(const QModelIndex &index, int role) const
{
    const ZVArtworkSearchResultPtr result = resultAt(index.row());
    if (!result || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return result->name();
    case Qt::DecorationRole:
        return result->image().isNull() ? QVariant() : QVariant(result->image());
    case ResultRole:
        return QVariant::fromValue(result);
    default:
        return {};
    }
}

ZVArtworkSearchResultPtr ZVArtworkResultsModel::resultAt(int row) const
{
    return ZVSharedRows::at(_results, row);
}

int ZVArtworkResultsModel::rowOf(const ZVArtworkSearchResult *result) const
{
    return ZVSharedRows::rowOf(_results, result);
}

void ZVArtworkResultsModel::setResults(const QList<ZVArtworkSearchResultPtr> &results)
{
    beginResetModel();
    _results = results;
    // Sorting inside the reset lets views see only the finished order; equal candidates keep the
    // order they came in.
    if (_ordering)
        std::stable_sort(_results.begin(), _results.end(),
                         [this](const ZVArtworkSearchResultPtr &a,
                                const ZVArtworkSearchResultPtr &b) { return _ordering(*a, *b); });
    endResetModel();
}

void ZVArtworkResultsModel::setOrdering(Ordering ordering)
{
    _ordering = std::move(ordering);
    rearrange();
}

void ZVArtworkResultsModel::rearrange()
{
    // Clearing the ordering leaves the rows as they stand.
    if (!_ordering || _results.size() < 2)
        return;
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Plain pointers are enough here: _results keeps the candidates alive while it is being
    // sorted.
    QList<const ZVArtworkSearchResult *> held;
    for (const QModelIndex &index : before)
        held.append(resultAt(index.row()).get());
    std::stable_sort(_results.begin(), _results.end(),
                     [this](const ZVArtworkSearchResultPtr &a, const ZVArtworkSearchResultPtr &b) {
                         return _ordering(*a, *b);
                     });
    QModelIndexList after;
    // Pairs each old index with its candidate's new row: if A, B, C becomes C, A, B, an index on A
    // goes from row 0 to row 1.
    for (const ZVArtworkSearchResult *result : held)
        after.append(index(rowOf(result)));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void ZVArtworkResultsModel::resultDidChange(const ZVArtworkSearchResult *result)
{
    const int row = rowOf(result);
    // No roles are named, so views treat all of the row's data as changed.
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row));
}
