#include "ZVTopDownloadsController.h"
#include "ui/ArrayController.h"

#include "ZVTracksController.h"

#include "SourceItem.h"
#include "ZVGenre.h"
#include "ZVSelectionBar.h"
#include "ZVTableView.h"
#include "ZVTrack.h"
#include "ZVTrackAccessor.h"

#include "foundation/UserDefaults.h"

#include <algorithm>

ZVTopDownloadsController::ZVTopDownloadsController(QObject *parent)
    : ZVCatalogueController(parent)
{
    setUpSectionView(false);
    awakeFromNib();
}

ZVTopDownloadsController::~ZVTopDownloadsController()
{
    for (const std::shared_ptr<ZVAccessor> &accessor : {_currentAccessor, _classicAccessor}) {
        if (accessor)
            accessor->cancel();
    }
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
    for (ZVTracksController *list : {_current, _classic}) {
        list->tracksTableView()->setAutosaveName(kAutosaveName);
        if (firstUse) {
            list->showReleaseImageColumn(true);
            list->showTrackNumberColumn(true);
        }
    }
    bindSelectedSectionToDefault(kSectionKey);
    changeViewForSelectedSection();
}

int ZVTopDownloadsController::selectedTag() const
{
    return selectionBar() ? selectionBar()->selectedSectionTag() : -1;
}

bool ZVTopDownloadsController::hasFetchContentFinished() const
{
    return allFinished({_currentAccessor.get(), _classicAccessor.get()});
}

void ZVTopDownloadsController::updateSections()
{
    selectionBar()->setSectionTitles({tr("Top Downloads"), tr("Classics")},
                                     {kTopDownloadsSection, kClassicsSection});
}

void ZVTopDownloadsController::updateStatus()
{
    const ZVGenrePtr pageGenre = genre();
    const QString prefix
        = pageGenre ? QStringLiteral("%1 - ").arg(pageGenre->name()) : QString();
    const qint64 perPage = zv::UserDefaults::standard().integerForKey(kPerPageKey);
    // Formats used as they stand: the positions go on across pages.
    if (selectedTag() == kTopDownloadsSection)
        setStatus(QStringLiteral("%1Top %2 Downloads").arg(prefix).arg(perPage));
    else if (selectedTag() == kClassicsSection)
        setStatus(QStringLiteral("%1Top %2 Classic Downloads").arg(prefix).arg(perPage));
}

std::shared_ptr<ZVAccessor> ZVTopDownloadsController::accessorForSelectedSection() const
{
    if (selectedTag() == kTopDownloadsSection)
        return _currentAccessor;
    if (selectedTag() == kClassicsSection)
        return _classicAccessor;
    return nullptr;
}

void ZVTopDownloadsController::setAccessorForSelectedSection(
    const std::shared_ptr<ZVAccessor> &accessor)
{
    if (selectedTag() == kTopDownloadsSection)
        _currentAccessor = accessor;
    else if (selectedTag() == kClassicsSection)
        _classicAccessor = accessor;
}

void ZVTopDownloadsController::resetAccessors()
{
    for (const std::shared_ptr<ZVAccessor> &accessor : {_currentAccessor, _classicAccessor}) {
        if (accessor)
            accessor->setLoadTime({});
    }
}

ZVController *ZVTopDownloadsController::controllerForSelectedSection() const
{
    if (selectedTag() == kTopDownloadsSection)
        return _current;
    if (selectedTag() == kClassicsSection)
        return _classic;
    return nullptr;
}

void ZVTopDownloadsController::fetchContent()
{
    ZVCatalogueController::fetchContent();
    fetchTopDownloads();
    fetchClassicDownloads();
    setSourceStatusType(SourceItem::kStatusBusy);
}

void ZVTopDownloadsController::fetchTopDownloads()
{
    if (!_current)
        return;
    _current->clear();
    auto accessor = std::make_shared<ZVTrackAccessor>(this, true, true);
    _currentAccessor = accessor;
    accessor->setResultsPerPage(
        int(zv::UserDefaults::standard().integerForKey(kPerPageKey)));
    if (const ZVGenrePtr pageGenre = genre())
        accessor->topDownloadsForGenre(pageGenre);
    else
        accessor->topDownloads();
}

void ZVTopDownloadsController::fetchClassicDownloads()
{
    if (!_classic)
        return;
    _classic->clear();
    auto accessor = std::make_shared<ZVTrackAccessor>(this, true, true);
    _classicAccessor = accessor;
    accessor->setResultsPerPage(
        int(zv::UserDefaults::standard().integerForKey(kPerPageKey)));
    if (const ZVGenrePtr pageGenre = genre())
        accessor->classicTopDownloadsForGenre(pageGenre);
    else
        accessor->classicTopDownloads();
}

void ZVTopDownloadsController::sectionSelected(QObject *)
{
    changeViewForSelectedSection();
    if (isFetchContentNeeded())
        fetchContent();
    if (ZVController *list = controllerForSelectedSection())
        list->makeActive();
}

void ZVTopDownloadsController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                                const QString &)
{
    const QList<ZVTrackPtr> tracks = objectsOf<ZVTrack>(result);
    ZVTracksController *list = nullptr;
    if (accessor == _currentAccessor.get())
        list = _current;
    else if (accessor == _classicAccessor.get())
        list = _classic;
    if (list) {
        // Positions in the chart go on across pages: page 2 of 25 starts at 26.
        const int page = std::max(accessor->currentPage(), 1);
        list->setFirstTrackNumber((page - 1) * accessor->resultsPerPage() + 1);
        list->setTracks(tracks);
    }
    // One page per request: later pages come through paging.
    accessor->cancel();
    if (hasFetchContentFinished())
        setSourceStatusType(SourceItem::kStatusCount);
    updateStatus();
}
