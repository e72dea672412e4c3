/*
 * Fills one embedded chart list from the store for the selected date range and reports the result
 * as a page count. The base class handles the sections, paging and requests; the overrides here
 * supply the range sections, the request to send and the status text. The selected section is
 * bound to a user default, and fetchContent() turns it into a start and end date for the request.
 */
#include "ZVChartCatalogueController.h"
#include "ZVChartDetailController.h"
#include "ZVTableView.h"
#include "ui/ArrayController.h"

#include "ZVChartsController.h"
#include "ZVListSupport.h"

#include "SourceItem.h"
#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVSelectionBar.h"
#include "ZVStorePageSupport.h"
#include "ZVTrack.h"

#include "foundation/UserDefaults.h"

ZVChartCatalogueController::ZVChartCatalogueController(QObject *parent)
    : ZVCatalogueController(parent, Fetches::SelectedList)
{
    // A virtual call made in a constructor stops at this class, so a subclass's awakeFromNib()
    // would not run from here.
    setUpSectionView(true);
    awakeFromNib();
}

void ZVChartCatalogueController::awakeFromNib()
{
    ZVCatalogueController::awakeFromNib();
    // The list is added before a section is selected, because selectedListTag() names it whichever
    // section that is.
    _charts = addList(kChartsList, new ZVChartsController(this));
    bindSelectedSectionToDefault(kDateRangeKey);
    changeViewForSelectedSection();
}

void ZVChartCatalogueController::updateSections()
{
    setDateRangeSections();
}

void ZVChartCatalogueController::updateStatus()
{
    const std::shared_ptr<ZVAccessor> accessor = chartAccessor();
    if (!accessor) {
        setStatus(QStringLiteral(""));
        return;
    }
    const int count = accessor->resultCount();
    if (count == 0) {
        setStatus(tr("0 Charts"));
        return;
    }
    // One result on a single page reads "1 Chart (Page 1 of 1)", and 30 on the first of 2 pages
    // "30 Charts (Page 1 of 2)".
    const QString text = count == 1 ? tr("%1 Chart").arg(count) : tr("%1 Charts").arg(count);
    setStatus(text
              + tr(" (Page %1 of %2)").arg(accessor->pageNumber()).arg(accessor->totalPages()));
}

void ZVChartCatalogueController::pageDidChange()
{
    // _charts is null until awakeFromNib() has added the list.
    if (_charts)
        _charts->clear();
    setSourceStatusType(SourceItem::kStatusBusy);
}

void ZVChartCatalogueController::fetchContent()
{
    ZVCatalogueController::fetchContent();
    QDateTime start;
    QDateTime end;
    // A stored range that names none of the sections asks for nothing.
    if (!_charts || !datesForSelectedRange(&start, &end))
        return;
    // Two request methods are passed, one for a page with a genre and one for the whole catalogue;
    // both take the same dates.
    fetchList(kChartsList, itemsPerPage(), &ZVChartAccessor::chartsForGenre,
              &ZVChartAccessor::chartsFrom, start, end);
    setSourceStatusType(SourceItem::kStatusBusy);
}

void ZVChartCatalogueController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr current = ZVListSupport::currentTrack();
    if (!current)
        return;
    // The list is asked about the track and not its chart; if it does not hold it, the base class
    // gets the original sender.
    if (_charts && _charts->containsItem(current))
        _charts->showDetailsOfCurrentPlayingTrack(this);
    else
        ZVCatalogueController::showDetailsOfCurrentPlayingTrack(sender);
}
