#pragma once

#include "ZVAccessor.h"
#include "ZVModelTypes.h"

#include <QDateTime>

// Release lists and details. List requests deliver one QVariantList of ZVRelease per page;
// detail requests each release separately, and fail with the request's code when the answer
// holds none.
class ZVReleaseAccessor : public ZVAccessor
{
public:
    ZVReleaseAccessor(ZVAccessorDelegate *delegate = nullptr, bool async = true,
                      bool postOnMainThread = true);

    void featuredReleases();
    void featuredReleasesForGenre(const ZVGenrePtr &genre);
    void releasesForLabel(const ZVLabelPtr &label);
    void releasesForPerformer(const ZVPerformerPtr &performer);
    void releaseDetails(const ZVReleasePtr &release);
    void releaseDetailsWithIdentifier(qint64 identifier);
    void newReleases();
    void newReleasesForGenre(const ZVGenrePtr &genre);
    // The dates limit the list only when both are given.
    void newReleasesFrom(const QDateTime &from, const QDateTime &to);
    void newReleasesForGenre(const ZVGenrePtr &genre, const QDateTime &from, const QDateTime &to);

protected:
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override;

private:
    void request(const QString &url, const QString &handler, const QString &operation,
                 int errorCode);
    void handleReleasesResponse();
    void handleReleasesForPerformerResponse();
    void handleReleaseDetailResponse();
};
