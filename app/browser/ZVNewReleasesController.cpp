/*
 * Shows new releases or new tracks of a stored date range, a page at a time. The popup decides
 * through viewType() which list is visible and which request is sent, while the selected section
 * only supplies the dates. A new choice swaps the list and calls fetchContent(), which sends the
 * request and marks the source busy; updateStatus() puts the accessor's counts into words.
 */
#include "ZVNewReleasesController.h"
#include "ZVTableView.h"
#include "ui/ArrayController.h"
#include "ZVUsersBoughtController.h"

#include "ZVNewReleasesAccessoryView.h"
#include "ZVReleasesController.h"
#include "ZVTracksController.h"

#include "SourceItem.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVSelectionBar.h"
#include "ZVStorePageSupport.h"
#include "ZVTrack.h"
#include "ZVTrackAccessor.h"

#include "ZVNoImagePopUpButton.h"

#include "foundation/UserDefaults.h"

#include <QComboBox>

ZVNewReleasesController::ZVNewReleasesController(QObject *parent)
    : ZVCatalogueController(parent, Fetches::SelectedList)
{
    setUpSectionView(false);
    // Called from this constructor, virtual functions reach the overrides of this class; from the
    // base constructor they would not.
    awakeFromNib();
}

QWidget *ZVNewReleasesController::sectionBarControls(QWidget *pageControls)
{
    _viewTypeControl = new ZVNoImagePopUpButton;
    // Each item carries its list type as data, which viewType() reads back, so the translated text
    // plays no part. The first item added becomes the current one, hence releases at the start.
    _viewTypeControl->addItem(tr("Releases"), kReleasesType);
    _viewTypeControl->addItem(tr("Tracks"), kTracksType);
    _viewTypeControl->adjustSize();
    // QComboBox emits activated only when the user picks an item, so setting the index in code
    // doesn't start a fetch.
    connect(_viewTypeControl, &QComboBox::activated, this,
            [this] { viewTypeChanged(_viewTypeControl); });
    _accessoryContainer = new ZVNewReleasesAccessoryView;
    _accessoryContainer->setLeftView(_viewTypeControl);
    _accessoryContainer->setRightView(pageControls);
    // The container leaves vertical positions alone, so both are centred here: with heights of 24
    // and 30 the popup goes to y 3 and the page controls to 0.
    const int height = std::max(_viewTypeControl->height(), pageControls->height());
    _viewTypeControl->move(0, (height - _viewTypeControl->height()) / 2);
    pageControls->move(_viewTypeControl->width() + 5, (height - pageControls->height()) / 2);
    // Has to follow adjustSize() and precede the first layout, since it takes the current widths
    // as the preferred ones.
    _accessoryContainer->awakeFromNib();
    // The container halves its width between the two when either is wider than half of it:
    // twice the wider one lets both keep their widths, side by side at the right.
    const int width = std::max(_viewTypeControl->width() + 5 + pageControls->width(),
                               2 * std::max(_viewTypeControl->width(), pageControls->width()));
    // Widths of 90 and 150 give max(245, 300) = 300: the page controls keep their 150 at x 150 and
    // the popup its 90 at x 55.
    _accessoryContainer->resize(width, height);
    // A hidden widget receives its resize event only when it is shown, so the children are placed
    // by a direct call. The old size is not used.
    _accessoryContainer->resizeSubviewsWithOldSize(QSize());
    return _accessoryContainer;
}

void ZVNewReleasesController::awakeFromNib()
{
    ZVCatalogueController::awakeFromNib();
    _releases = addList(kReleasesType, new ZVReleasesController(this));
    _tracks = addList(kTracksType, new ZVTracksController(this));
    _tracks->showTrackNumberColumn(false);
    _tracks->showReleaseImageColumn(true);
    bindSelectedSectionToDefault(kDateRangeKey);
    // Comes after both lists are added, because it brings up the one whose tag matches viewType().
    changeViewForSelectedSection();
}

int ZVNewReleasesController::viewType() const
{
    // Until the popup exists the answer is releases, so a call during set-up still gets a valid
    // list tag.
    return _viewTypeControl ? _viewTypeControl->currentData().toInt() : kReleasesType;
}

void ZVNewReleasesController::updateSections()
{
    setDateRangeSections();
}

void ZVNewReleasesController::updateStatus()
{
    const std::shared_ptr<ZVAccessor> accessor = accessorForSelectedSection();
    const int type = viewType();
    if (!accessor || (type != kReleasesType && type != kTracksType)) {
        setStatus(QStringLiteral(""));
        return;
    }
    const bool releases = type == kReleasesType;
    const int count = accessor->resultCount();
    if (count == 0) {
        setStatus(releases ? tr("0 Releases") : tr("0 Tracks"));
        return;
    }
    QString text;
    // A count of 250 on page 2 of 5 reads "250 Releases (Page 2 of 5)"; a count of 0 has returned
    // above without a page part.
    if (count == 1)
        text = releases ? tr("%1 Release").arg(count) : tr("%1 Track").arg(count);
    else
        text = releases ? tr("%1 Releases").arg(count) : tr("%1 Tracks").arg(count);
    setStatus(text
              + tr(" (Page %1 of %2)").arg(accessor->pageNumber()).arg(accessor->totalPages()));
}

void ZVNewReleasesController::pageDidChange()
{
    // Drops the old page's rows at once, so they don't stand under the new page number.
    if (ZVController *list = controllerForSelectedSection())
        list->clear();
    setSourceStatusType(SourceItem::kStatusBusy);
}

void ZVNewReleasesController::fetchContent()
{
    ZVCatalogueController::fetchContent();
    // The dates serve only as a test here; fetchReleases() and fetchTracks() are public and read
    // them again for themselves.
    QDateTime start;
    QDateTime end;
    // A stored range that names none of the sections asks for nothing.
    if (!datesForSelectedRange(&start, &end))
        return;
    if (viewType() == kReleasesType)
        fetchReleases();
    else if (viewType() == kTracksType)
        fetchTracks();
    else
        return;
    // Reached only after one of the fetches was called, so a range without dates doesn't set the
    // busy mark here.
    setSourceStatusType(SourceItem::kStatusBusy);
}

void ZVNewReleasesController::fetchReleases()
{
    QDateTime start;
    QDateTime end;
    // The page size is read at each fetch, so a changed default applies from the next request on.
    if (datesForSelectedRange(&start, &end))
        fetchList(kReleasesType, int(zv::UserDefaults::standard().integerForKey(kPerPageKey)),
                  &ZVReleaseAccessor::newReleasesForGenre, &ZVReleaseAccessor::newReleasesFrom,
                  start, end);
}

void ZVNewReleasesController::fetchTracks()
{
    QDateTime start;
    QDateTime end;
    if (datesForSelectedRange(&start, &end))
        fetchList(kTracksType, int(zv::UserDefaults::standard().integerForKey(kPerPageKey)),
                  &ZVTrackAccessor::newTracksForGenre, &ZVTrackAccessor::newTracksFrom, start,
                  end);
}

void ZVNewReleasesController::viewTypeChanged(QObject *)
{
    changeViewForSelectedSection();
    fetchContent();
}
