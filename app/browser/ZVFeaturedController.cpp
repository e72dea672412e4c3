/*
 * Fills a catalogue page with three lists, of which the selected section's is on view.
 * Construction creates the lists and binds the section to a stored default; fetchContent asks for
 * the content of all three, each through a pair of accessor calls, one for a genre and one
 * without. The section's tag ties the parts together: it names the list, its request and the
 * source of the status text.
 */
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
#include "ZVStorePageSupport.h"
#include "ZVView.h"

ZVFeaturedController::ZVFeaturedController(QObject *parent)
    : ZVCatalogueController(parent)
{
    // The section view is set up before awakeFromNib, which binds the selection and shows the
    // section. Called from a constructor, awakeFromNib runs this class's version.
    setUpSectionView(false);
    awakeFromNib();
}

void ZVFeaturedController::awakeFromNib()
{
    ZVCatalogueController::awakeFromNib();
    _releases = addList(kReleasesSection, new ZVReleasesController(this));
    _charts = addList(kChartsSection, new ZVChartsController(this));
    _labels = addList(kLabelsSection, new ZVLabelsController(this));
    // The lists are added before this, so that the section the default names already has its
    // controller when the view changes.
    bindSelectedSectionToDefault(kSectionKey);
    changeViewForSelectedSection();
}

void ZVFeaturedController::updateSections()
{
    selectionBar()->setSectionTitles({tr("Releases"), tr("Charts"), tr("Labels")},
                                     {kReleasesSection, kChartsSection, kLabelsSection});
}

void ZVFeaturedController::updateStatus()
{
    const int tag = selectedListTag();
    // The label page's status is shown while Labels is selected.
    if (tag != kReleasesSection && tag != kChartsSection)
        return;
    const ZVGenrePtr pageGenre = genre();
    const QString start = pageGenre ? tr("Featured %1 - ").arg(pageGenre->name())
                                    : tr("Featured - ");
    // A list that is not created yet counts as empty, and an empty list clears the status.
    const qsizetype count = tag == kReleasesSection ? (_releases ? _releases->releases().size() : 0)
                                                    : (_charts ? _charts->charts().size() : 0);
    if (count == 0) {
        setStatus(QString());
        return;
    }
    const QString word = tag == kReleasesSection ? tr("Release") : tr("Chart");
    // One release with a genre named House reads "Featured House - 1 Release"; twelve charts
    // without a genre read "Featured - 12 Charts".
    const QString amount = count == 1 ? QStringLiteral("%1 %2").arg(count).arg(word)
                                      : QStringLiteral("%1 %2s").arg(count).arg(word);
    setStatus(start + amount);
}

void ZVFeaturedController::fetchContent()
{
    ZVCatalogueController::fetchContent();
    fetchReleases();
    fetchCharts();
    fetchLabels();
    // The row is marked busy once, after all three lists have been asked for.
    setSourceStatusType(SourceItem::kStatusBusy);
}

void ZVFeaturedController::fetchReleases()
{
    fetchList(kReleasesSection, 0, &ZVReleaseAccessor::featuredReleasesForGenre,
              &ZVReleaseAccessor::featuredReleases);
}

void ZVFeaturedController::fetchCharts()
{
    fetchList(kChartsSection, 0, &ZVChartAccessor::featuredChartsForGenre,
              &ZVChartAccessor::featuredCharts);
}

void ZVFeaturedController::fetchLabels()
{
    fetchList(kLabelsSection, 0, &ZVLabelAccessor::featuredLabelsForGenre,
              &ZVLabelAccessor::featuredLabels);
}

void ZVFeaturedController::sectionSelected(QObject *)
{
    changeViewForSelectedSection();
    // The labels section shows its label page's status, the others the page's.
    if (isViewOnScreen() && !isViewInsideAnotherScreen())
        showStatusInBottomBar();
    if (isFetchContentNeeded())
        fetchContent();
    // Activation comes last, when the section's view is already in place; a section without a
    // controller is passed over.
    if (ZVController *list = controllerForSelectedSection())
        list->makeActive();
}

void ZVFeaturedController::showStatusInBottomBar()
{
    // Until the labels list exists, the page's own status is shown.
    if (selectedListTag() == kLabelsSection && _labels)
        _labels->showStatusInBottomBar();
    else
        ZVCatalogueController::showStatusInBottomBar();
}
