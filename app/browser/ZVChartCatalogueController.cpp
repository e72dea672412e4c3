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
#include "ZVTrack.h"

#include "foundation/UserDefaults.h"

ZVChartCatalogueController::ZVChartCatalogueController(QObject *parent)
    : ZVCatalogueController(parent)
{
    setUpSectionView(true);
    awakeFromNib();
}

ZVChartCatalogueController::~ZVChartCatalogueController()
{
    if (_chartAccessor)
        _chartAccessor->cancel();
}

void ZVChartCatalogueController::awakeFromNib()
{
    ZVCatalogueController::awakeFromNib();
    _charts = new ZVChartsController(this);
    bindSelectedSectionToDefault(kDateRangeKey);
    changeViewForSelectedSection();
}

bool ZVChartCatalogueController::startDate(QDateTime *start, QDateTime *end) const
{
    return datesForRange(zv::UserDefaults::standard().integerForKey(kDateRangeKey), now(), start,
                         end);
}

void ZVChartCatalogueController::updateSections()
{
    selectionBar()->setSectionTitles(
        {tr("Just In"), tr("This Week"), tr("This Month"), tr("Last Month")},
        {JustIn, ThisWeek, ThisMonth, LastMonth});
}

void ZVChartCatalogueController::updateStatus()
{
    if (!_chartAccessor) {
        setStatus(QStringLiteral(""));
        return;
    }
    const int count = _chartAccessor->resultCount();
    if (count == 0) {
        setStatus(tr("0 Charts"));
        return;
    }
    const QString text = count == 1 ? tr("%1 Chart").arg(count) : tr("%1 Charts").arg(count);
    setStatus(text
              + tr(" (Page %1 of %2)")
                    .arg(_chartAccessor->pageNumber())
                    .arg(_chartAccessor->totalPages()));
}

void ZVChartCatalogueController::pageDidChange()
{
    if (_charts)
        _charts->clear();
    setSourceStatusType(SourceItem::kStatusBusy);
}

std::shared_ptr<ZVAccessor> ZVChartCatalogueController::accessorForSelectedSection() const
{
    return _chartAccessor;
}

void ZVChartCatalogueController::setAccessorForSelectedSection(
    const std::shared_ptr<ZVAccessor> &accessor)
{
    _chartAccessor = accessor;
}

ZVController *ZVChartCatalogueController::controllerForSelectedSection() const
{
    return _charts;
}

void ZVChartCatalogueController::fetchContent()
{
    ZVCatalogueController::fetchContent();
    QDateTime start;
    QDateTime end;
    // A stored range that names none of the sections asks for nothing.
    if (!_charts || !startDate(&start, &end))
        return;
    _charts->clear();
    auto accessor = std::make_shared<ZVChartAccessor>(this, true, true);
    _chartAccessor = accessor;
    accessor->setResultsPerPage(itemsPerPage());
    if (const ZVGenrePtr pageGenre = genre())
        accessor->chartsForGenre(pageGenre, start, end);
    else
        accessor->chartsFrom(start, end);
    setSourceStatusType(SourceItem::kStatusBusy);
}

void ZVChartCatalogueController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr current = ZVListSupport::currentTrack();
    if (!current)
        return;
    if (_charts && _charts->containsItem(current))
        _charts->showDetailsOfCurrentPlayingTrack(this);
    else
        ZVCatalogueController::showDetailsOfCurrentPlayingTrack(sender);
}

void ZVChartCatalogueController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                                  const QString &)
{
    accessor->cancel();
    // A request that was replaced (another range or page) changes nothing.
    if (accessor != _chartAccessor.get() || !_charts)
        return;
    _charts->setCharts(objectsOf<ZVChart>(result));
    setSourceStatusType(SourceItem::kStatusCount);
    updateNavigationControlEnabledState();
    updateStatus();
}
