/*
 * Builds the chart table with its detail pane and ties the generic item list to the chart type.
 * Rows go in through setCharts(); when one is selected, the base class calls showSelectedItem(),
 * which passes the chart to the pane. listedItem() decides which objects count as rows of this
 * list.
 */
#include "ZVChartsController.h"

#include "ZVChart.h"
#include "ZVChartDetailController.h"
#include "ZVListSupport.h"
#include "ZVPerformerCell.h"
#include "ZVSplitView.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "ZVTrack.h"
#include "ZVTrackPriceReleasedCell.h"
#include "FlushLayout.h"
#include "ZVView.h"

#include <QVBoxLayout>

ZVChartsController::ZVChartsController(QObject *parent)
    : ZVItemListController(parent)
{
    auto *view = new ZVView;
    auto *layout = zv::flushColumn(view);
    // buildList() comes first, since the table that the columns are added to is part of the list.
    layout->addWidget(buildList(view));

    ZVTableView *table = listTableView();
    addPlayedColumn();
    table->addColumn(ZVTableColumn::sorted(QStringLiteral("Chart Name"), tr("Chart Name"),
                                           QStringLiteral("name"), new ZVStandardTextCell, 200));
    // The key "self" hands the cell the whole chart and not one property; no sort key is given for
    // this column.
    table->addColumn({QStringLiteral("Artist"),
                      tr("Artist"),
                      QStringLiteral("self"),
                      {},
                      new ZVPerformerCell(QStringLiteral("All")),
                      160});
    // The cell gets the whole chart, but the column sorts by dateAdded and not by price.
    table->addColumn(ZVTableColumn::sorted(
        QStringLiteral("Added / Price"), tr("Added / Price"), QStringLiteral("self"),
        new ZVTrackPriceReleasedCell, 90, QStringLiteral("dateAdded"), zv::SortComparison::Compare));
    addFlagsColumn();

    setView(view);
    ZVController::awakeFromNib();
    // Made before awakeList(), which takes the pane as an argument.
    _chartDetailController = new ZVChartDetailController(this);
    awakeList(QStringLiteral("dateAdded"), _chartDetailController);
}

void ZVChartsController::setCharts(const QList<ZVChartPtr> &charts, const ZVChartPtr &select)
{
    setRows(charts, select);
}

QList<ZVChartPtr> ZVChartsController::charts() const
{
    return ZVListSupport::arrangedObjectsOfClass<ZVChart>(*rowsController());
}

void ZVChartsController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr current = ZVListSupport::currentTrack();
    const ZVChartPtr playing = current ? current->chart() : nullptr;
    // Three outcomes: no chart for the playing track does nothing, a chart that can be selected
    // here ends the matter, and otherwise ZVController's own handling takes over.
    if (playing && !selectPlayingItem(playing, current))
        ZVController::showDetailsOfCurrentPlayingTrack(sender);
}

ZVItemPtr ZVChartsController::listedItem(const ZVObjectPtr &object) const
{
    // Gives null for an object that is not a chart, which marks it as not belonging to this list.
    return std::dynamic_pointer_cast<ZVChart>(object);
}

void ZVChartsController::showSelectedItem(const ZVItemPtr &item)
{
    // The unchecked cast relies on the rows being charts, as setCharts() accepts nothing else; a
    // null item stays null.
    _chartDetailController->setChart(std::static_pointer_cast<ZVChart>(item));
}
