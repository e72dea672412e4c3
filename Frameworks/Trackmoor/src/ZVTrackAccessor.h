#pragma once

#include "ZVAccessor.h"
#include "ZVModelTypes.h"

#include <QDateTime>

// Track lists and details of the store's catalogue API. List requests deliver one
// QVariantList of ZVTrack per page.
class ZVTrackAccessor : public ZVAccessor
{
public:
    ZVTrackAccessor(ZVAccessorDelegate *delegate = nullptr, bool async = true,
                    bool postOnMainThread = true);

    void similarTracksToTrack(const ZVTrackPtr &track);
    // Delivers the track, or a null QVariant when the store returns none.
    void trackDetailsWithIdentifier(qint64 identifier);
    // The dates limit the list only when both are given.
    void newTracksForGenre(const ZVGenrePtr &genre, const QDateTime &from, const QDateTime &to);
    void newTracksFrom(const QDateTime &from, const QDateTime &to);
    void tracksForLabel(const ZVLabelPtr &label);
    void tracksForPerformer(const ZVPerformerPtr &performer);
    // Top downloads are always new tracks numbered by their position in the whole list.
    void topDownloads();
    void topDownloadsForGenre(const ZVGenrePtr &genre);
    void classicTopDownloads();
    void classicTopDownloadsForGenre(const ZVGenrePtr &genre);

protected:
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override;

private:
    QString perPage() const;
    void request(const QString &url, const QString &handler, const QString &operation,
                 int errorCode);
    void handleTracksResponse();
    void handleTrackResponse();
    void handleTopDownloadsResponse();
};
