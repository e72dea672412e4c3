#pragma once

#include "ZVCatalogueController.h"


class ZVChartsController;

// The "Charts" page of the store group: the charts published within the selected date
// range, as many a page as the items-per-page popup says, for the whole catalogue or the
// genre of the page's row. The date range is the default "chartsDateRange", shared by every
// instance. Main thread only.
class ZVChartCatalogueController : public ZVCatalogueController
{
    Q_OBJECT

public:
    static inline const QString kDateRangeKey = QStringLiteral("chartsDateRange");

    explicit ZVChartCatalogueController(QObject *parent = nullptr);
    ~ZVChartCatalogueController() override;

    // The bounds of the stored date range as seen now; false for a value that names none.
    bool startDate(QDateTime *start, QDateTime *end) const;

    void updateSections() override;
    void updateStatus() override;
    void pageDidChange() override;
    std::shared_ptr<ZVAccessor> accessorForSelectedSection() const override;
    void setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor) override;
    ZVController *controllerForSelectedSection() const override;
    void fetchContent() override;
    // The playing track's chart when the list holds it, else the lists' own handling.
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;

    ZVChartsController *chartsController() const { return _charts; }
    std::shared_ptr<ZVAccessor> chartAccessor() const { return _chartAccessor; }

protected:
    void awakeFromNib() override;

private:
    std::shared_ptr<ZVAccessor> _chartAccessor;
    ZVChartsController *_charts = nullptr;
};
