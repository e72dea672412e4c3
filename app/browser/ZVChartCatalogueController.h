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

    void updateSections() override;
    void updateStatus() override;
    void pageDidChange() override;
    void fetchContent() override;
    // The playing track's chart when the list holds it, else the lists' own handling.
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;

    ZVChartsController *chartsController() const { return _charts; }
    std::shared_ptr<ZVAccessor> chartAccessor() const { return accessorForList(kChartsList); }

protected:
    void awakeFromNib() override;
    // The one list, whichever range is selected.
    int selectedListTag() const override { return kChartsList; }

private:
    static constexpr int kChartsList = 1;

    ZVChartsController *_charts = nullptr;
};
