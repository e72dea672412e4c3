#pragma once

#include "ZVAccessor.h"
#include "ZVModelTypes.h"

#include <QDateTime>

// Chart lists, the chart catalogue and chart details. List requests deliver one QVariantList
// of ZVChart per page; detail requests each chart separately, its tracks numbered from 1, and
// fail with the request's code when the answer holds none.
class ZVChartAccessor : public ZVAccessor
{
public:
    ZVChartAccessor(ZVAccessorDelegate *delegate = nullptr, bool async = true,
                    bool postOnMainThread = true);

    void featuredCharts();
    void featuredChartsForGenre(const ZVGenrePtr &genre);
    // The dates limit the list only when both are given.
    void chartsFrom(const QDateTime &from, const QDateTime &to);
    // Limited to the genre by a facet on its name.
    void chartsForGenre(const ZVGenrePtr &genre, const QDateTime &from, const QDateTime &to);
    void chartDetails(const ZVChartPtr &chart);
    void chartDetailsWithIdentifier(qint64 identifier);
    void fetchChartCatalog();

    // url + "&publishDateStart=<start>&publishDateEnd=<end>".
    static QString appendChartDatesToURL(const QString &url, const QDateTime &start,
                                         const QDateTime &end);

protected:
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override;

private:
    void request(const zv::HttpRequest &request, const QString &handler, const QString &operation,
                 int errorCode);
    void handleChartsResponse();
    void handleChartCatalogResponse();
    void handleChartDetailsResponse();
};
