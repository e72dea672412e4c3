/*
 * Presents sources and candidates as a two-level tree over two parallel lists, _sources and
 * _results, which share their row numbers. Candidates are served from the copy taken by setSources
 * or reload, so a source whose results change keeps its old rows here until reload is called. An
 * index carries its place in its internal id: 0 marks a source row, n + 1 a child of source n.
 * That is enough for parent, data and flags to find their way back.
 */
#include "ZVArtworkSourcesModel.h"

ZVArtworkSourcesModel::ZVArtworkSourcesModel(QObject *parent)
    : QAbstractItemModel(parent)
{}

void ZVArtworkSourcesModel::setSources(const QList<ZVArtworkSource *> &sources)
{
    beginResetModel();
    _sources.clear();
    for (ZVArtworkSource *source : sources)
        _sources.append(source);
    // A null source still gets an empty list of results, so that both lists keep the same length
    // and a row number fits either.
    _results.clear();
    for (ZVArtworkSource *source : sources)
        _results.append(source ? source->results() : QList<ZVArtworkSearchResultPtr>());
    endResetModel();
}

ZVArtworkSource *ZVArtworkSourcesModel::sourceAt(int row) const
{
    return row >= 0 && row < _sources.size() ? _sources.at(row).data() : nullptr;
}

void ZVArtworkSourcesModel::reload()
{
    beginResetModel();
    for (int row = 0; row < _sources.size(); ++row)
        _results[row]
            = _sources.at(row) ? _sources.at(row)->results() : QList<ZVArtworkSearchResultPtr>();
    endResetModel();
}

ZVArtworkSearchResultPtr ZVArtworkSourcesModel::resultForIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return nullptr;
    // Both the source number and the row are checked against the present copy, since the lists may
    // have shrunk since the index was made.
    const int source = int(index.internalId()) - 1;
    if (source < 0 || source >= _results.size() || index.row() >= _results.at(source).size())
        return nullptr;
    return _results.at(source).at(index.row());
}

ZVArtworkSource *ZVArtworkSourcesModel::sourceForIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return sourceAt(index.internalId() == 0 ? index.row() : int(index.internalId()) - 1);
}

// Compares addresses, so only the very object held in the copy is found; an equal but separate
// result gives an invalid index.
QModelIndex ZVArtworkSourcesModel::indexForResult(const ZVArtworkSearchResult *result) const
{
    for (int source = 0; source < _results.size(); ++source) {
        for (int row = 0; row < _results.at(source).size(); ++row) {
            if (_results.at(source).at(row).get() == result)
                return createIndex(row, 0, quintptr(source + 1));
        }
    }
    return {};
}

QModelIndex ZVArtworkSourcesModel::indexForSource(int source) const
{
    return source >= 0 && source < _sources.size() ? createIndex(source, 0, quintptr(0))
                                                   : QModelIndex();
}

QModelIndex ZVArtworkSourcesModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < _sources.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    // Candidates have no children, so a parent with a non-zero id yields nothing.
    if (parent.internalId() != 0 || parent.row() >= _results.size()
        || row >= _results.at(parent.row()).size())
        return {};
    // The third candidate of the second source gets row 2 and id 2; parent turns that id back into
    // source row 1.
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex ZVArtworkSourcesModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int ZVArtworkSourcesModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(_sources.size());
    if (parent.internalId() != 0 || parent.row() >= _results.size())
        return 0;
    return int(_results.at(parent.row()).size());
}

int ZVArtworkSourcesModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ZVArtworkSourcesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == 0) {
        ZVArtworkSource *source = sourceAt(index.row());
        if (!source)
            return {};
        if (role == Qt::DisplayRole)
            return source->name();
        if (role == SourceRole)
            return QVariant::fromValue(static_cast<QObject *>(source));
        return {};
    }
    const ZVArtworkSearchResultPtr result = resultForIndex(index);
    if (!result)
        return {};
    if (role == Qt::DisplayRole)
        return result->name();
    if (role == ResultRole)
        return QVariant::fromValue(result);
    return {};
}

Qt::ItemFlags ZVArtworkSourcesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.internalId() == 0)
        return Qt::ItemIsEnabled;
    // While its source works, a candidate is enabled but not selectable.
    // ZVArtworkTaggerController::itemWasClicked tests the same flag before it selects a row.
    ZVArtworkSource *source = sourceForIndex(index);
    if (source && source->isWorking())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
