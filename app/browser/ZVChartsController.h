#pragma once

#include "ZVItemListController.h"

#include "ZVModelTypes.h"

#include <QList>

class ZVChartDetailController;

// The list of store charts that the catalogue pages embed: a table of charts (newest first)
// above a chart pane for the selected one. Main thread only.
class ZVChartsController : public ZVItemListController
{
    Q_OBJECT

public:
    explicit ZVChartsController(QObject *parent = nullptr);

    // Replaces the rows and selects the chart (or, for null, the first row).
    void setCharts(const QList<ZVChartPtr> &charts, const ZVChartPtr &select = nullptr);
    QList<ZVChartPtr> charts() const;
    // Nothing at all for a track that was not played from a chart.
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;

    ZVTableView *chartsTableView() const { return listTableView(); }
    zv::ArrayController *chartsController() const { return rowsController(); }
    ZVChartDetailController *chartDetailController() const { return _chartDetailController; }

private:
    ZVItemPtr listedItem(const ZVObjectPtr &object) const override;
    void showSelectedItem(const ZVItemPtr &item) override;

    QPointer<ZVChartDetailController> _chartDetailController;
};
