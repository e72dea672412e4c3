#pragma once

#include "ZVArtworkSearchResult.h"

#include <QAbstractListModel>
#include <QList>

// The candidates of the current search, in the order of the tagger's sort: the name as
// display text, the loaded image as decoration, the candidate under ResultRole. Main thread
// only.
class ZVArtworkResultsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int ResultRole = Qt::UserRole + 1;

    // Orders two candidates: true when a comes before b.
    using Ordering
        = std::function<bool(const ZVArtworkSearchResult &a, const ZVArtworkSearchResult &b)>;

    explicit ZVArtworkResultsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<ZVArtworkSearchResultPtr> &results() const { return _results; }
    ZVArtworkSearchResultPtr resultAt(int row) const;
    int rowOf(const ZVArtworkSearchResult *result) const;
    void setResults(const QList<ZVArtworkSearchResultPtr> &results);
    void setOrdering(Ordering ordering);
    // Sorts again (stable), keeping the rows' identity for views.
    void rearrange();
    void resultDidChange(const ZVArtworkSearchResult *result);

private:
    QList<ZVArtworkSearchResultPtr> _results;
    Ordering _ordering;
};
