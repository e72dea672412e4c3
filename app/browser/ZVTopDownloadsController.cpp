/*
 * Fills two track lists, the store's current top downloads and its classic ones, and shows the
 * list whose section is selected. Construction registers each list with the base class under its
 * section tag, together with the function that shows its answers. A fetch asks for both sections,
 * and each answer passes through that function, which sets the first chart position before the
 * rows. The request size and the status text read the same user default.
 */
#include "ZVTopDownloadsController.h"
#include "ui/ArrayController.h"

#include "ZVTracksController.h"

#include "SourceItem.h"
#include "ZVGenre.h"
#include "ZVSelectionBar.h"
#include "ZVStorePageSupport.h"
#include "ZVTableView.h"
#include "ZVTrack.h"
#include "ZVTrackAccessor.h"

#include "foundation/UserDefaults.h"

#include <algorithm>

namespace {

// The tracks of an answer, numbered on from the page before: positions in the chart go on
// across pages, so page 2 of 25 starts at 26.
ZVCatalogueController::ShowResult numberedAcrossPages(ZVTracksController *list)
{
    return [list](const QVariant &result, const ZVAccessor &request) {
        // A page below 1 counts as the first. Without that, page 0 of 25 would start at (0 - 1) *
        // 25 + 1 = -24 instead of 1.
        const int page = std::max(request.currentPage(), 1);
        list->setFirstTrackNumber((page - 1) * request.resultsPerPage() + 1);
        ZVCatalogueController::showObjects(list, result);
    };
}

} // namespace

// The set-up is called from here because a virtual call in the base constructor would not reach
// this class's awakeFromNib.
ZVTopDownloadsController::ZVTopDownloadsController(QObject *parent)
    : ZVCatalogueController(parent)
{
    setUpSectionView(false);
    awakeFromNib();
}

void ZVTopDownloadsController::awakeFromNib()
{
    ZVCatalogueController::awakeFromNib();
    // Both tables share their column state; the first launch shows the artwork and the
    // track numbers, later the user's choice stands.
    const bool firstUse = !zv::UserDefaults::standard().hasUserValueForKey(
        QStringLiteral("NSTableView Hidden Columns ") + kAutosaveName);
    _current = new ZVTracksController(this);
    _classic = new ZVTracksController(this);
    addList(kTopDownloadsSection, _current, numberedAcrossPages(_current));
    addList(kClassicsSection, _classic, numberedAcrossPages(_classic));
    for (ZVTracksController *list : {_current, _classic}) {
        list->tracksTableView()->setAutosaveName(kAutosaveName);
        if (firstUse) {
            list->showReleaseImageColumn(true);
            list->showTrackNumberColumn(true);
        }
    }
    // Comes after both addList calls, so the list of the restored section is registered when the
    // view changes.
    bindSelectedSectionToDefault(kSectionKey);
    changeViewForSelectedSection();
}

void ZVTopDownloadsController::updateSections()
{
    selectionBar()->setSectionTitles({tr("Top Downloads"), tr("Classics")},
                                     {kTopDownloadsSection, kClassicsSection});
}

// The number is the size asked for, not the rows received: a genre named House with 100 per page
// reads "House - Top 100 Downloads".
void ZVTopDownloadsController::updateStatus()
{
    const ZVGenrePtr pageGenre = genre();
    const QString prefix
        = pageGenre ? QStringLiteral("%1 - ").arg(pageGenre->name()) : QString();
    const qint64 perPage = zv::UserDefaults::standard().integerForKey(kPerPageKey);
    // Formats used as they stand: the positions go on across pages.
    if (selectedListTag() == kTopDownloadsSection)
        setStatus(QStringLiteral("%1Top %2 Downloads").arg(prefix).arg(perPage));
    else if (selectedListTag() == kClassicsSection)
        setStatus(QStringLiteral("%1Top %2 Classic Downloads").arg(prefix).arg(perPage));
}

// Both sections are requested whichever one is selected.
void ZVTopDownloadsController::fetchContent()
{
    ZVCatalogueController::fetchContent();
    fetchTopDownloads();
    fetchClassicDownloads();
    setSourceStatusType(SourceItem::kStatusBusy);
}

void ZVTopDownloadsController::fetchTopDownloads()
{
    // Both forms of the request are handed over, since the page can stand for a genre or for the
    // whole catalogue.
    fetchList(kTopDownloadsSection, int(zv::UserDefaults::standard().integerForKey(kPerPageKey)),
              &ZVTrackAccessor::topDownloadsForGenre, &ZVTrackAccessor::topDownloads);
}

void ZVTopDownloadsController::fetchClassicDownloads()
{
    fetchList(kClassicsSection, int(zv::UserDefaults::standard().integerForKey(kPerPageKey)),
              &ZVTrackAccessor::classicTopDownloadsForGenre, &ZVTrackAccessor::classicTopDownloads);
}

// The view changes first, so the focus at the end goes to the list now in place. Content is
// fetched only when the base class says it is needed.
void ZVTopDownloadsController::sectionSelected(QObject *)
{
    changeViewForSelectedSection();
    if (isFetchContentNeeded())
        fetchContent();
    if (ZVController *list = controllerForSelectedSection())
        list->makeActive();
}
