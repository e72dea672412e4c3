/*
 * Drives a catalogue page's lists from request to display and carries out its genre actions. A
 * page registers lists with addList, and fetchList gives a list a new accessor; the answer comes
 * back to requestDidFinish, which finds the list by that accessor's address, shows the result and
 * settles the row's status. Genre actions only rewrite the stored genres or a user default, and
 * the rows follow from there. The selected section is tied to a user default in both directions.
 */
#include "ZVCatalogueController.h"

#include "ZVCatalogueGenreSourceItem.h"
#include "ZVChartsController.h"
#include "ZVLabelsController.h"
#include "ZVReleasesController.h"
#include "ZVStorePageSupport.h"
#include "ZVTracksController.h"

#include "AppControllerInterface.h"
#include "SourceItem.h"
#include "ZVAccessor.h"
#include "ZVChart.h"
#include "ZVGenre.h"
#include "ZVFormatting.h"
#include "ZVLabel.h"
#include "ZVRelease.h"
#include "ZVSelectionBar.h"
#include "ZVTrack.h"

#include <QAction>

namespace {

// The genre row a menu entry names in its data, or none.
ZVCatalogueGenreSourceItem *genreItemOfSender(QObject *sender)
{
    const auto *entry = qobject_cast<QAction *>(sender);
    if (!entry)
        return nullptr;
    // The entry holds a bare pointer, so the row must still exist when the menu action arrives.
    return qobject_cast<ZVCatalogueGenreSourceItem *>(entry->data().value<SourceItem *>());
}

qsizetype positionOf(const QList<SourceItemPtr> &items, const SourceItem *item)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).get() == item)
            return i;
    }
    return -1;
}

// Stores the genre's hidden flag in the stored genres; false without a genre row or list.
bool setGenreHidden(QObject *sender, bool hidden)
{
    const ZVCatalogueGenreSourceItem *genreItem = genreItemOfSender(sender);
    if (!genreItem || !genreItem->genre())
        return false;
    std::optional<QList<ZVGenrePtr>> genres = ZVCatalogueSourceItem::storedGenres();
    if (!genres)
        return false;
    for (const ZVGenrePtr &genre : std::as_const(*genres)) {
        if (ZVObject::isEqual(genre, genreItem->genre())) {
            genre->setIsHidden(hidden);
            break;
        }
    }
    // Stored again even when nothing changed; the rows follow through the defaults.
    ZVCatalogueSourceItem::storeGenres(*genres);
    // True means the list was stored, even if no genre in it matched.
    return true;
}


} // namespace

ZVCatalogueController::ZVCatalogueController(QObject *parent, Fetches fetches)
    : ZVSectionController(parent)
    , _fetches(fetches)
{}

ZVCatalogueController::~ZVCatalogueController()
{
    // Each accessor made by fetchList has this page as its delegate, and accessorForList hands out
    // shared ownership, so one could outlive the page; it is cancelled first.
    for (const PageList &entry : std::as_const(_lists)) {
        if (entry.accessor)
            entry.accessor->cancel();
    }
    if (_sectionObserver)
        zv::UserDefaults::standard().removeObserver(_sectionObserver);
}

void ZVCatalogueController::showHiddenGenres(QObject *)
{
    setShowsHiddenGenres(true);
}

void ZVCatalogueController::hideHiddenGenres(QObject *)
{
    setShowsHiddenGenres(false);
}

void ZVCatalogueController::hideGenre(QObject *sender)
{
    hideGenreOfSender(sourceItem(), sender);
}

void ZVCatalogueController::unhideGenre(QObject *sender)
{
    unhideGenreOfSender(sender);
}

void ZVCatalogueController::setShowsHiddenGenres(bool show)
{
    zv::UserDefaults::standard().setBool(show, ZVCatalogueSourceItem::kShowHiddenGenresKey);
}

void ZVCatalogueController::hideGenreOfSender(const std::shared_ptr<SourceItem> &ownItem,
                                              QObject *sender)
{
    const ZVCatalogueGenreSourceItem *genreItem = genreItemOfSender(sender);
    if (!genreItem || !genreItem->genre())
        return;
    // Position and selection are noted before the genres are stored, because storing can remove
    // the row; genreItem must not be used after that.
    const qsizetype position = ownItem ? positionOf(ownItem->children(), genreItem) : -1;
    AppControllerInterface *app = AppControllerInterface::shared();
    const bool wasSelected = app && app->selectedSourceListItem() == genreItem;

    if (!setGenreHidden(sender, true) || ZVCatalogueSourceItem::showsHiddenGenres())
        return;
    // The row went away. Only a row that held the selection moves it.
    if (!wasSelected || position < 0)
        return;
    // Read again because the list has changed. Of rows A, B, C, hiding B leaves C at position 1,
    // which is selected; hiding C leaves position 2 past the end, so B is selected. A position of
    // 0 or more implies ownItem is set, and wasSelected implies app is.
    const QList<SourceItemPtr> children = ownItem->children();
    if (position < children.size())
        app->selectSourceListItem(children.at(position).get());
    else if (!children.isEmpty())
        app->selectSourceListItem(children.last().get());
    else
        app->selectSourceListItem(ownItem.get());
}

void ZVCatalogueController::unhideGenreOfSender(QObject *sender)
{
    setGenreHidden(sender, false);
}

ZVGenrePtr ZVCatalogueController::genre() const
{
    const auto *row = dynamic_cast<const ZVCatalogueGenreSourceItem *>(sourceItem().get());
    return row ? row->genre() : nullptr;
}

void ZVCatalogueController::setSourceStatusType(int type)
{
    if (const std::shared_ptr<SourceItem> row = sourceItem())
        row->setStatusType(type);
}

void ZVCatalogueController::requestDidFail(ZVAccessor *, const zv::Error &error, const QString &)
{
    // Clears the status at once, even if other requests of the page are still running, whereas
    // requestDidFinish can wait for them.
    setSourceStatusType(SourceItem::kStatusCount);
    presentError(error);
}

bool ZVCatalogueController::hasFetchContentFinished() const
{
    for (const PageList &entry : _lists) {
        const ZVAccessor *accessor = entry.accessor.get();
        if (accessor && !accessor->isFinished() && !accessor->isCancelled())
            return false;
    }
    return true;
}

std::shared_ptr<ZVAccessor> ZVCatalogueController::accessorForSelectedSection() const
{
    return accessorForList(selectedListTag());
}

void ZVCatalogueController::setAccessorForSelectedSection(
    const std::shared_ptr<ZVAccessor> &accessor)
{
    if (PageList *entry = pageList(selectedListTag()))
        entry->accessor = accessor;
}

void ZVCatalogueController::resetAccessors()
{
    for (const PageList &entry : std::as_const(_lists)) {
        if (entry.accessor)
            entry.accessor->setLoadTime({});
    }
}

ZVController *ZVCatalogueController::controllerForSelectedSection() const
{
    const PageList *entry = pageList(selectedListTag());
    return entry ? entry->list : nullptr;
}

int ZVCatalogueController::selectedListTag() const
{
    return selectionBar() ? selectionBar()->selectedSectionTag() : -1;
}

std::shared_ptr<ZVAccessor> ZVCatalogueController::accessorForList(int tag) const
{
    const PageList *entry = pageList(tag);
    return entry ? entry->accessor : nullptr;
}

void ZVCatalogueController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                             const QString &)
{
    const PageList *entry = pageList(listTagOfRequest(accessor));
    if (entry)
        entry->show(result, *accessor);
    // Comes after show, which is handed the request, and before hasFetchContentFinished, which
    // counts a cancelled accessor as done. A replaced request is cancelled as well.
    accessor->cancel();
    // With one list at a time, a late answer must not stop the spinner of the request that
    // replaced it. With all lists, the spinner runs until the last one is done: of three requests,
    // the first two answers leave it on.
    if (_fetches == Fetches::SelectedList) {
        // A request that was replaced (another range, type or page) changes nothing.
        if (!entry)
            return;
        setSourceStatusType(SourceItem::kStatusCount);
        updateNavigationControlEnabledState();
    } else if (hasFetchContentFinished()) {
        setSourceStatusType(SourceItem::kStatusCount);
    }
    updateStatus();
}

// The default handler in addList picks among these overloads by the list's static type, so a new
// kind of list needs its own overload here or an explicit show function.
void ZVCatalogueController::showObjects(ZVReleasesController *list, const QVariant &result)
{
    list->setReleases(ZVStorePageSupport::objectsOf<ZVRelease>(result));
}

void ZVCatalogueController::showObjects(ZVChartsController *list, const QVariant &result)
{
    list->setCharts(ZVStorePageSupport::objectsOf<ZVChart>(result));
}

void ZVCatalogueController::showObjects(ZVLabelsController *list, const QVariant &result)
{
    list->setLabels(ZVStorePageSupport::objectsOf<ZVLabel>(result));
}

void ZVCatalogueController::showObjects(ZVTracksController *list, const QVariant &result)
{
    list->setTracks(ZVStorePageSupport::objectsOf<ZVTrack>(result));
}

int ZVCatalogueController::listTagOfRequest(const ZVAccessor *accessor) const
{
    for (const PageList &entry : _lists) {
        // The null test matters because a list not fetched yet has a null accessor, which a null
        // argument would otherwise match.
        if (accessor && entry.accessor.get() == accessor)
            return entry.tag;
    }
    return -1;
}

// The first list with the tag wins. The pointer leads into _lists and may dangle after addList
// appends another.
ZVCatalogueController::PageList *ZVCatalogueController::pageList(int tag)
{
    for (PageList &entry : _lists) {
        if (entry.tag == tag)
            return &entry;
    }
    return nullptr;
}

const ZVCatalogueController::PageList *ZVCatalogueController::pageList(int tag) const
{
    return const_cast<ZVCatalogueController *>(this)->pageList(tag);
}

// Titles and tags pair up by position, and the tags are the values datesForRange switches on. The
// section bar must already exist.
void ZVCatalogueController::setDateRangeSections()
{
    selectionBar()->setSectionTitles(
        {tr("Just In"), tr("This Week"), tr("This Month"), tr("Last Month")},
        {JustIn, ThisWeek, ThisMonth, LastMonth});
}

bool ZVCatalogueController::datesForSelectedRange(QDateTime *start, QDateTime *end) const
{
    return datesForRange(zv::UserDefaults::standard().integerForKey(_sectionDefaultKey), now(),
                         start, end);
}

bool ZVCatalogueController::datesForRange(qint64 range, const QDateTime &now, QDateTime *start,
                                          QDateTime *end)
{
    // The first three ranges end where today begins, so today is not in them: on 15 May, JustIn
    // covers 14 May, and ThisMonth runs from 1 May up to the start of 15 May. LastMonth takes both
    // bounds from the month before.
    switch (range) {
    case JustIn:
        *start = ZVDates::startOfYesterday(now);
        *end = ZVDates::startOfToday(now);
        return true;
    case ThisWeek:
        *start = ZVDates::startOfThisWeek(now);
        *end = ZVDates::startOfToday(now);
        return true;
    case ThisMonth:
        *start = ZVDates::startOfThisMonth(now);
        *end = ZVDates::startOfToday(now);
        return true;
    case LastMonth:
        *start = ZVDates::startOfLastMonth(now);
        *end = ZVDates::endOfLastMonth(now);
        return true;
    default:
        return false;
    }
}

void ZVCatalogueController::bindSelectedSectionToDefault(const QString &key)
{
    ZVSelectionBar *bar = selectionBar();
    // Binds once: a second call, even with another key, changes nothing and adds no second
    // observer.
    if (!bar || !_sectionDefaultKey.isEmpty())
        return;
    _sectionDefaultKey = key;
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    // The bar tells its owners before it sends the section action.
    connect(bar, &ZVSelectionBar::sectionChanged, this, [key](int tag) {
        // A negative tag is no section and is not stored. This comparison and the one in follow
        // stop the two directions from setting each other off: when a value written elsewhere
        // moves the bar, a signal from the bar finds the default already equal.
        if (tag >= 0 && zv::UserDefaults::standard().integerForKey(key) != tag)
            zv::UserDefaults::standard().setInteger(tag, key);
    });
    const auto follow = [bar](const QVariant &value) {
        // A missing or non-numeric value leaves the bar as it is.
        bool ok = false;
        const int tag = value.toInt(&ok);
        if (ok && bar->selectedSectionTag() != tag)
            bar->sectionControl()->selectSegmentWithTag(tag);
    };
    _sectionObserver = defaults.addObserver(
        key, [follow](const QString &, const QVariant &value) { follow(value); }, this);
    follow(defaults.objectForKey(key));
}

bool ZVCatalogueController::respondsToAction(const QString &action) const
{
    return genreActions<ZVCatalogueController>().contains(action) || ZVSectionController::respondsToAction(action);
}

bool ZVCatalogueController::performAction(const QString &action, QObject *sender)
{
    // The base class is asked only when the genre table does not handle the action.
    // respondsToAction consults the same table, so the two have to change together.
    return genreActions<ZVCatalogueController>().perform(*this, action, sender)
           || ZVSectionController::performAction(action, sender);
}
