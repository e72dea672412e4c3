#pragma once

#include "ZVArtworkSearcher.h"

#include "support/SampleStore.h"

#include <QJsonObject>
#include <QList>
#include <QObject>

namespace artworktest {

// Points the store, Discogs, Last.fm and retailer settings at the shared sample store, with
// its test keys.
void pointSearchesAtSampleStore();
// The sample store's "artwork" fixtures (queries, first release, retailer keys).
QJsonObject artworkFixtures();

// Records every delivery of a searcher.
class SearchRecorder : public QObject, public ZVArtworkSearcherDelegate
{
public:
    struct Delivery
    {
        int source;
        QList<ZVArtworkSearchResultPtr> results;
    };

    void artworkSearcherDidFinishWithResults(ZVArtworkSearcher *,
                                             const QList<ZVArtworkSearchResultPtr> &results,
                                             int source) override
    {
        deliveries.append({source, results});
    }

    // The deliveries of one source.
    QList<Delivery> of(int source) const;

    QList<Delivery> deliveries;
};

// Waits until the search queue is idle and the main-thread calls it queued have run.
void drainSearches();

} // namespace artworktest
