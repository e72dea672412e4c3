// The sections the artist and label pages share: their paged releases and tracks with the
// requests that fill them, the table of sections the bar offers, the page operations that go
// through them, and the header strip.

#include "ZVStorePageLists.h"

#include "ZVReleasesController.h"
#include "ZVSectionController.h"
#include "ZVStorePageSupport.h"
#include "ZVTracksController.h"
#include "ZVUsersBoughtController.h"

#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVTrack.h"
#include "ZVTrackAccessor.h"

#include "ZVSelectionBar.h"
#include "ZVView.h"

#include "foundation/UserDefaults.h"

#include <QComboBox>
#include <QLinearGradient>
#include <QPainter>

using namespace ZVStorePageSupport;

// The gradient runs from top to bottom over the whole widget. The line is drawn after the fill and
// at height() - 1, the last pixel row inside the widget; at height() it would be clipped away.
void ZVStorePageHeaderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(70, 70, 70));
    gradient.setColorAt(1, QColor(24, 24, 24));
    painter.fillRect(rect(), gradient);
    painter.setPen(Qt::black);
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

// The page, the delegate and both list controllers are borrowed pointers, so they have to outlive
// this object.
ZVStorePageLists::ZVStorePageLists(ZVSectionController *page, ZVAccessorDelegate *delegate,
                                   ZVReleasesController *releases, ZVTracksController *tracks,
                                   bool perRequestTasks)
    : _page(page)
    , _delegate(delegate)
    , _releases(releases)
    , _tracks(tracks)
    , _perRequestTasks(perRequestTasks)
{}

// The functions are only stored here; refetch calls them on each new accessor. Set them before the
// first fetch, because an accessor made without one is asked for nothing.
void ZVStorePageLists::setRequests(std::function<void(ZVReleaseAccessor &)> releases,
                                   std::function<void(ZVTrackAccessor &)> tracks)
{
    _askReleases = std::move(releases);
    _askTracks = std::move(tracks);
}

void ZVStorePageLists::setSections(QList<Section> sections)
{
    _sections = std::move(sections);
}

// Both sections are offered at all times, even with empty lists. They carry no count function, as
// statusFragment counts them from their accessors. The lambdas capture the list pointers by value,
// so the result does not depend on this object.
QList<ZVStorePageLists::Section>
ZVStorePageLists::pagedSections(const QString &releasesTitle, const QString &tracksTitle) const
{
    ZVReleasesController *releases = _releases;
    ZVTracksController *tracks = _tracks;
    return {{kReleasesTag, releasesTitle, [releases] { return releases; }, [] { return true; }, {}},
            {kTracksTag, tracksTitle, [tracks] { return tracks; }, [] { return true; }, {}}};
}

// The shown function looks at the list each time updateSections runs, so call that after the
// list's content changed. Without a count the section adds nothing to the status.
ZVStorePageLists::Section ZVStorePageLists::tracksSection(int tag, const QString &title,
                                                          ZVTracksController *list)
{
    return {tag, title, [list] { return list; }, [list] { return !list->tracks().isEmpty(); }, {}};
}

// The count is used by statusFragment only when singular is given. The texts are kept as bare
// pointers, so they have to stay valid as long as the section does, as string literals do.
ZVStorePageLists::Section ZVStorePageLists::releasesSection(int tag, const QString &title,
                                                            ZVReleasesController *list,
                                                            const char *singular,
                                                            const char *plural)
{
    return {tag,
            title,
            [list] { return list; },
            [list] { return !list->releases().isEmpty(); },
            [list] { return qint64(list->releases().size()); },
            singular,
            plural};
}

// Replaces a request: ends the old one, empties its list, then makes, configures and asks the new
// one.
template<class Accessor>
void ZVStorePageLists::refetch(std::shared_ptr<Accessor> &accessor, ZVController *list,
                               const std::function<void(Accessor &)> &ask)
{
    if (accessor) {
        accessor->cancel();
        // A task is named by its accessor's address, so the old one has to be finished while
        // accessor still holds it.
        if (_perRequestTasks)
            _page->finishTask(taskFor(accessor.get()));
    }
    list->clear();
    // From here on takeAnswer and takeFailure compare with the new accessor, so an answer of the
    // replaced one is no longer taken.
    accessor = std::make_shared<Accessor>(_delegate, true, true);
    // The page size is set before the request is asked, so that ask already finds it in place.
    accessor->setResultsPerPage(_page->itemsPerPage());
    if (ask)
        ask(*accessor);
    if (_perRequestTasks)
        _page->startTask(taskFor(accessor.get()));
}

void ZVStorePageLists::fetchReleases()
{
    refetch(_releaseAccessor, _releases, _askReleases);
}

void ZVStorePageLists::fetchTracks()
{
    refetch(_trackAccessor, _tracks, _askTracks);
}

// Both accessors stay held, so the selected section still has its request and isDone goes on to
// judge them, now by their cancelled state.
void ZVStorePageLists::cancel()
{
    if (_releaseAccessor)
        _releaseAccessor->cancel();
    if (_trackAccessor)
        _trackAccessor->cancel();
}

void ZVStorePageLists::clear()
{
    _tracks->clear();
    _releases->clear();
}

// A request that was never made counts as not done, so this is false until both lists were fetched
// once. The namespace has to be spelled out, because the member of the same name hides the helper.
bool ZVStorePageLists::isDone() const
{
    return ZVStorePageSupport::isDone(_trackAccessor) && ZVStorePageSupport::isDone(_releaseAccessor);
}

int ZVStorePageLists::selectedTag() const
{
    return _page->selectionBar()->selectedSectionTag();
}

// The pointer leads into _sections, so it holds only until setSections replaces the table. It is
// null when the selected tag is not in the table.
const ZVStorePageLists::Section *ZVStorePageLists::selectedSection() const
{
    const int tag = selectedTag();
    for (const Section &section : _sections) {
        if (section.tag == tag)
            return &section;
    }
    return nullptr;
}

// Callers compare the result with _page to learn whether a list of its own is shown.
ZVController *ZVStorePageLists::controllerForSelectedSection() const
{
    const Section *section = selectedSection();
    return section && section->list ? section->list() : _page;
}

std::shared_ptr<ZVAccessor> ZVStorePageLists::accessorForSelectedSection() const
{
    switch (selectedTag()) {
    case kReleasesTag:
        return _releaseAccessor;
    case kTracksTag:
        return _trackAccessor;
    default:
        return nullptr;
    }
}

// The cast leaves the section without a request when the accessor is of the other class, and the
// answer is still true: it tells that the section is a paged one, not that the accessor fitted.
bool ZVStorePageLists::setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor)
{
    switch (selectedTag()) {
    case kReleasesTag:
        _releaseAccessor = std::dynamic_pointer_cast<ZVReleaseAccessor>(accessor);
        return true;
    case kTracksTag:
        _trackAccessor = std::dynamic_pointer_cast<ZVTrackAccessor>(accessor);
        return true;
    default:
        return false;
    }
}

void ZVStorePageLists::updateSections()
{
    QStringList titles;
    QList<int> tags;
    // Titles and tags grow together, so the same index in both belongs to one section. A section
    // without a shown function is left out.
    for (const Section &section : std::as_const(_sections)) {
        if (section.shown && section.shown()) {
            titles << section.title;
            tags << section.tag;
        }
    }
    ZVSelectionBar *bar = _page->selectionBar();
    // Read before the titles are replaced, since that may move the selection. If a section tagged
    // 1003 was selected and is no longer offered, the tag read afterwards differs and the view has
    // to follow.
    const int before = bar->selectedSectionTag();
    bar->setSectionTitles(titles, tags);
    // A section that went away leaves the first one shown.
    if (bar->selectedSectionTag() != before)
        _page->changeViewForSelectedSection();
}

// A release request with 53 results on page 2 of 3 gives " - 53 Releases (Page 2 of 3)", and one
// with no results gives nothing. Other sections give only the count, and only when they have both
// a count function and texts.
QString ZVStorePageLists::statusFragment() const
{
    switch (selectedTag()) {
    case kReleasesTag:
        return pagedFragment(_releaseAccessor, " - %1 Release", " - %1 Releases");
    case kTracksTag:
        return pagedFragment(_trackAccessor, " - %1 Track", " - %1 Tracks");
    default:
        break;
    }
    const Section *section = selectedSection();
    if (!section || !section->count || !section->singular)
        return {};
    return countFragment(section->count(), section->singular, section->plural);
}

// The view is changed first, so that the focus goes to a list already in place. The page itself is
// passed over, since its makeActive leads back to this class.
void ZVStorePageLists::sectionSelected()
{
    _page->changeViewForSelectedSection();
    if (ZVController *list = controllerForSelectedSection(); list && list != _page)
        list->makeActive();
    updateItemsPerPageControlState();
}

// The old page's rows go at once, before the next answer. Progress is reported either to the
// page's delegate or, without one, on the list, keyed by the page as takeAnswer's stopProgress
// expects.
void ZVStorePageLists::pageDidChange()
{
    ZVController *list = controllerForSelectedSection();
    if (auto *tracks = qobject_cast<ZVTracksController *>(list))
        tracks->clear();
    else if (auto *releases = qobject_cast<ZVReleasesController *>(list))
        releases->clear();
    if (ZVControllerDelegate *target = _page->delegate())
        target->controllerDidStartTask(_page);
    else if (list && list != _page)
        list->startProgress(_page);
}

void ZVStorePageLists::itemsPerPageChanged(bool hasObject)
{
    _page->setStatus(QString());
    // Stored even with no object shown, so the choice is kept for later. It comes before the
    // fetches, which read the size from the page again.
    zv::UserDefaults::standard().setInteger(_page->itemsPerPage(), QStringLiteral("itemsPerPage"));
    if (!hasObject)
        return;
    fetchTracks();
    fetchReleases();
    if (ZVControllerDelegate *target = _page->delegate()) {
        target->controllerDidStartTask(_page);
    } else {
        _tracks->startProgress(_page);
        _releases->startProgress(_page);
    }
}

// A list whose view has no parent widget is not placed in the page yet, so it is not given the
// focus.
void ZVStorePageLists::makeActive()
{
    ZVController *list = controllerForSelectedSection();
    if (list && list != _page && list->view() && list->view()->parentWidget())
        list->makeActive();
}

void ZVStorePageLists::updateItemsPerPageControlState()
{
    if (QComboBox *popup = _page->itemsPerPageControl()) {
        const int tag = selectedTag();
        popup->setEnabled(tag == kReleasesTag || tag == kTracksTag);
    }
}

// Requests are told apart by address, so accessor must not be null: before the first fetch it
// would match the empty pointer. Entries that are not of the list's class are dropped by
// objectsOf, so fewer rows than entries can appear.
bool ZVStorePageLists::takeAnswer(ZVAccessor *accessor, const QVariant &result)
{
    if (accessor == _releaseAccessor.get()) {
        _releases->stopProgress(_page);
        _releases->setReleases(objectsOf<ZVRelease>(result));
        return true;
    }
    if (accessor == _trackAccessor.get()) {
        _tracks->stopProgress(_page);
        _tracks->setTracks(objectsOf<ZVTrack>(result));
        return true;
    }
    return false;
}

// Only the progress ends here; the list keeps the rows it has, which are none after a refetch.
bool ZVStorePageLists::takeFailure(ZVAccessor *accessor)
{
    if (accessor == _trackAccessor.get()) {
        _tracks->stopProgress(_page);
        return true;
    }
    if (accessor == _releaseAccessor.get()) {
        _releases->stopProgress(_page);
        return true;
    }
    return false;
}

ZVStorePage::~ZVStorePage() = default;

// The overrides below use _lists unchecked, so none of them may run before this call.
void ZVStorePage::setLists(std::unique_ptr<ZVStorePageLists> lists)
{
    _lists = std::move(lists);
}

// The base class runs its part even when no object is shown. The delegate is told once, after all
// three requests were started.
void ZVStorePage::fetchContent()
{
    ZVSectionController::fetchContent();
    if (!shownObject())
        return;
    _lists->fetchTracks();
    _lists->fetchReleases();
    fetchDetails();
    tellDelegateStarted();
}

std::shared_ptr<ZVReleaseAccessor> ZVStorePage::releaseAccessor() const
{
    return _lists->releaseAccessor();
}

std::shared_ptr<ZVTrackAccessor> ZVStorePage::trackAccessor() const
{
    return _lists->trackAccessor();
}

int ZVStorePage::selectedTag() const
{
    return _lists->selectedTag();
}

void ZVStorePage::tellDelegateStarted()
{
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidStartTask(this);
}

void ZVStorePage::makeActive()
{
    _lists->makeActive();
}

// Waits for three requests: releases, tracks and details. A null details request counts as
// unfinished.
bool ZVStorePage::hasFetchContentFinished() const
{
    return _lists->isDone() && isDone(detailsAccessor());
}

void ZVStorePage::updateItemsPerPageControlState()
{
    _lists->updateItemsPerPageControlState();
}

void ZVStorePage::pageDidChange()
{
    _lists->pageDidChange();
}

// The fragment brings its own " - ", so the name is joined to it directly; without an object the
// name part is empty.
void ZVStorePage::updateStatus()
{
    const ZVObjectPtr shown = shownObject();
    setStatus((shown ? shown->name() : QString()) + _lists->statusFragment());
}

void ZVStorePage::updateSections()
{
    _lists->updateSections();
}

std::shared_ptr<ZVAccessor> ZVStorePage::accessorForSelectedSection() const
{
    return _lists->accessorForSelectedSection();
}

ZVController *ZVStorePage::controllerForSelectedSection() const
{
    return _lists->controllerForSelectedSection();
}

void ZVStorePage::sectionSelected(QObject *)
{
    _lists->sectionSelected();
}

void ZVStorePage::itemsPerPageChanged(QObject *)
{
    _lists->itemsPerPageChanged(bool(shownObject()));
}
