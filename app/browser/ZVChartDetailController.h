#pragma once

#include "ZVItemDetailController.h"

#include "ZVChart.h"
#include "ZVChartAccessor.h"

using ZVChartDetailPane = ZVItemDetailPane<ZVChart, ZVChartAccessor, &ZVChartAccessor::chartDetails>;

// The pane that shows a chart: its name, price and description, cover and buy button above
// its tracks. Main thread only.
class ZVChartDetailController : public ZVChartDetailPane
{
    Q_OBJECT

public:
    explicit ZVChartDetailController(QObject *parent = nullptr);

    // Shows the chart (a stub is completed from the cache or the store).
    void setChart(const ZVChartPtr &chart);
    ZVChartPtr chart() const { return shown(); }

    // Refills the header from the chart.
    void updateChartDetailView();
    // Shows the cover, scaled to fit 60 x 60 unless it is exactly that size; nothing for null.
    void setImage(const QImage &image);

    // "Price: %@    Details: %@", or "Price: %@" without a description.
    static QString detailsText(const ZVChart &chart);

protected:
    void updateDetailView() override { updateChartDetailView(); }
    void selectPendingTrack() override;
    QString crateEntityName() const override { return QStringLiteral("ChartInCrate"); }
    bool followsCratesOnlyOnScreen() const override { return false; }
    void showCover(const QImage &image) override { setImage(image); }
};
