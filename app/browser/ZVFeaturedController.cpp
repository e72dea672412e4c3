#include "ZVFeaturedController.h"
#include "ZVChartDetailController.h"
#include "ZVTableView.h"
#include "ui/ArrayController.h"
#include "ZVUsersBoughtController.h"
#include "ZVLabelPage.h"

#include "ZVChartsController.h"
#include "ZVLabelsController.h"
#include "ZVReleasesController.h"

#include "SourceItem.h"
#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVLabelAccessor.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVSelectionBar.h"
#include "ZVView.h"

ZVFeaturedController::ZVFeaturedController(QObject *parent)
    : ZVCatalogueController(parent)
{
    setUpSectionView(false);
    awakeFromNib();
}

ZVFeaturedController::~ZVFeaturedController()
{
    for (const std::shared_ptr<ZVAccessor> &accessor :
         {_releaseAccessor, _chartAccessor, _labelAccessor}) {
        if (accessor)
            accessor->cancel();
    }
}

void ZVFeaturedController::awakeFromNib()
{
    ZVCatalogueController::awakeFromNib();
    _releases = new ZVReleasesController(this);
    _charts = new ZVChartsController(this);
    _labels = new ZVLabelsController(this);
    bindSelectedSectionToDefault(kSectionKey);
    changeViewForSelectedSection();
}

int ZVFeaturedController::selectedTag() const
{
    return selectionBar() ? selectionBar()->selectedSectionTag() : -1;
}

bool ZVFeaturedController::hasFetchContentFinished() const
{
    return allFinished({_releaseAccessor.get(), _chartAccessor.get(), _labelAccessor.get()});
}

void ZVFeaturedController::updateSections()
{
    selectionBar()->setSectionTitles({tr("Releases"), tr("Charts"), tr("Labels")},
                                     {kReleasesSection, kChartsSection, kLabelsSection});
}

void ZVFeaturedController::updateStatus()
{
    const int tag = selectedTag();
    // The label page's status is shown while Labels is selected.
    if (tag != kReleasesSection && tag != kChartsSection)
        return;
    const ZVGenrePtr pageGenre = genre();
    const QString start = pageGenre ? tr("Featured %1 - ").arg(pageGenre->name())
                                    : tr("Featured - ");
    const qsizetype count = tag == kReleasesSection ? (_releases ? _releases->releases().size() : 0)
                                                    : (_charts ? _charts->charts().size() : 0);
    if (count == 0) {
        setStatus(QString());
        return;
    }
    const QString word = tag == kReleasesSection ? tr("Release") : tr("Chart");
    const QString amount = count == 1 ? QStringLiteral("%1 %2").arg(count).arg(word)
                                      : QStringLiteral("%1 %2s").arg(count).arg(word);
    setStatus(start + amount);
}

std::shared_ptr<ZVAccessor> ZVFeaturedController::accessorForSelectedSection() const
{
    switch (selectedTag()) {
    case kReleasesSection:
        return _releaseAccessor;
    case kChartsSection:
        return _chartAccessor;
    case kLabelsSection:
        return _labelAccessor;
    default:
        return nullptr;
    }
}

void ZVFeaturedController::setAccessorForSelectedSection(
    const std::shared_ptr<ZVAccessor> &accessor)
{
    switch (selectedTag()) {
    case kReleasesSection:
        _releaseAccessor = accessor;
        break;
    case kChartsSection:
        _chartAccessor = accessor;
        break;
    case kLabelsSection:
        _labelAccessor = accessor;
        break;
    default:
        break;
    }
}

void ZVFeaturedController::resetAccessors()
{
    for (const std::shared_ptr<ZVAccessor> &accessor :
         {_releaseAccessor, _chartAccessor, _labelAccessor}) {
        if (accessor)
            accessor->setLoadTime({});
    }
}

ZVController *ZVFeaturedController::controllerForSelectedSection() const
{
    switch (selectedTag()) {
    case kReleasesSection:
        return _releases;
    case kChartsSection:
        return _charts;
    case kLabelsSection:
        return _labels;
    default:
        return nullptr;
    }
}

void ZVFeaturedController::fetchContent()
{
    ZVCatalogueController::fetchContent();
    fetchReleases();
    fetchCharts();
    fetchLabels();
    setSourceStatusType(SourceItem::kStatusBusy);
}

void ZVFeaturedController::fetchReleases()
{
    if (!_releases)
        return;
    _releases->clear();
    auto accessor = std::make_shared<ZVReleaseAccessor>(this, true, true);
    _releaseAccessor = accessor;
    if (const ZVGenrePtr pageGenre = genre())
        accessor->featuredReleasesForGenre(pageGenre);
    else
        accessor->featuredReleases();
}

void ZVFeaturedController::fetchCharts()
{
    if (!_charts)
        return;
    _charts->clear();
    auto accessor = std::make_shared<ZVChartAccessor>(this, true, true);
    _chartAccessor = accessor;
    if (const ZVGenrePtr pageGenre = genre())
        accessor->featuredChartsForGenre(pageGenre);
    else
        accessor->featuredCharts();
}

void ZVFeaturedController::fetchLabels()
{
    if (!_labels)
        return;
    _labels->clear();
    auto accessor = std::make_shared<ZVLabelAccessor>(this, true, true);
    _labelAccessor = accessor;
    if (const ZVGenrePtr pageGenre = genre())
        accessor->featuredLabelsForGenre(pageGenre);
    else
        accessor->featuredLabels();
}

void ZVFeaturedController::sectionSelected(QObject *)
{
    changeViewForSelectedSection();
    // The labels section shows its label page's status, the others the page's.
    if (isViewOnScreen() && !isViewInsideAnotherScreen())
        showStatusInBottomBar();
    if (isFetchContentNeeded())
        fetchContent();
    if (ZVController *list = controllerForSelectedSection())
        list->makeActive();
}

void ZVFeaturedController::showStatusInBottomBar()
{
    if (selectedTag() == kLabelsSection && _labels)
        _labels->showStatusInBottomBar();
    else
        ZVCatalogueController::showStatusInBottomBar();
}

void ZVFeaturedController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                            const QString &)
{
    if (accessor == _releaseAccessor.get() && _releases)
        _releases->setReleases(objectsOf<ZVRelease>(result));
    else if (accessor == _chartAccessor.get() && _charts)
        _charts->setCharts(objectsOf<ZVChart>(result));
    else if (accessor == _labelAccessor.get() && _labels)
        _labels->setLabels(objectsOf<ZVLabel>(result));
    accessor->cancel();
    if (hasFetchContentFinished())
        setSourceStatusType(SourceItem::kStatusCount);
    updateStatus();
}
