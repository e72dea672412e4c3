// The download controller: the shared instance and its store, the three lists' source items
// and screens, the list actions (download, download all, again) and switching to a list.
// Reading the lists from the store is ZVDownloadControllerLists.cpp's; the records of what was
// downloaded, ZVDownloadControllerRecords.cpp's.

#include "ZVDownloadController.h"
#include "ZVDownloadControllerParts.h"
#include "ZVDownloadListSourceItem.h"

#include "AppControllerInterface.h"
#include "DownloadsLogging.h"
#include "DownloadsResources.h"
#include "ImageNamed.h"
#include "ZVAvailableDownloadsSourceItem.h"
#include "ZVDownloadListScreen.h"
#include "ZVDownloadFileNamer.h"
#include "ZVDownloadListSourceItem.h"
#include "ZVDownloadPath.h"
#include "ZVDownloadSourceGroupItem.h"
#include "ZVDownloadedSourceItem.h"
#include "ZVDownloader.h"
#include "ZVKeyValue.h"
#include "ZVRedownloadSourceItem.h"
#include "ZVView.h"

#include "ZVAccountAccessor.h"
#include "ZVDataUtils.h"
#include "ZVDownload.h"
#include "ZVErrors.h"
#include "ZVExtensions.h"
#include "ZVLoginDetailsController.h"
#include "ZVMessage.h"
#include "ZVStoreStack.h"
#include "ZVTrack.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/MusicLibraryPlaylists.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "ui/ArrayController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

// A key of the user defaults, removed by resetLastCheckTime; with a different string a value
// already stored would no longer be found.
const QString ZVDownloadController::kDownloadedLastCheckTimeKey
    = QStringLiteral("downloadedLastCheckTime");
const QString ZVDownloadController::kCreatePlaylistKey = QStringLiteral("createiTunesPlaylist");
const QString ZVDownloadController::kLaunchLibraryKey = QStringLiteral("launchiTunesIfNotRunning");
const QString ZVDownloadController::kNotificationsKey = QStringLiteral("downloadNotifications");

namespace downloadcontroller {

// Returned by reference so that setStoreStack can assign it; null until a store has been named.
ZVStoreStack *&sharedStack()
{
    static ZVStoreStack *stack = nullptr;
    return stack;
}

// Keeps the order of the rows and drops those that do not cast to a download, so the result can be
// shorter than the input.
QList<ZVDownloadPtr> downloadsOf(const QVariantList &rows)
{
    QList<ZVDownloadPtr> list;
    for (const QVariant &row : rows)
        if (auto download = zv::archivableCast<ZVDownload>(row))
            list.append(download);
    return list;
}

// Tries the variant as a directly stored download pointer first and only then the archivable cast,
// so a download wrapped either way is found.
ZVDownloadPtr downloadFromVariant(const QVariant &value)
{
    if (auto download = value.value<ZVDownloadPtr>())
        return download;
    return zv::archivableCast<ZVDownload>(value);
}

// Membership goes by ZVObject::isEqual instead of comparing the pointers here; an empty list holds
// nothing.
bool holds(const QList<ZVDownloadPtr> &list, const ZVDownloadPtr &download)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const ZVDownloadPtr &held) {
        return ZVObject::isEqual(held, download);
    });
}

} // namespace downloadcontroller

using namespace downloadcontroller;

namespace {

// Null until sharedInstance has run, which lets setStoreStack reach an existing controller without
// creating one.
ZVDownloadController *&sharedController()
{
    static ZVDownloadController *controller = nullptr;
    return controller;
}

} // namespace

ZVDownloadController &ZVDownloadController::sharedInstance()
{
    // The initialiser runs once, on the first call. The controller is never deleted, so its
    // destructor does not run at exit.
    static ZVDownloadController *shared = [] {
        auto *made = new ZVDownloadController(nullptr); // the whole process
        // From here on dataUtils looks up the shared stack instead of the null one given to the
        // constructor, so a store named later is still picked up.
        made->_usesSharedStack = true;
        sharedController() = made;
        return made;
    }();
    return *shared;
}

void ZVDownloadController::setStoreStack(ZVStoreStack *stack)
{
    // Naming the same store again leaves running reads and the loaded state alone.
    if (sharedStack() == stack)
        return;
    sharedStack() = stack;
    // A new store (a new application controller): nothing of the old one is kept.
    if (ZVDownloadController *shared = sharedController())
        shared->forgetStore();
}

void ZVDownloadController::forgetStore()
{
    // The lists' reads belong to the store that goes: their answers are not heard any more.
    for (ListState *s : {&_available, &_redownload, &_downloaded}) {
        if (!s->accessor)
            continue;
        // Cancelled before the reference is dropped: the accessor is shared, so letting go of this
        // pointer alone need not end its request.
        s->accessor->cancel();
        s->accessor.reset();
        s->awaitingPrompt = false;
        // No answer will come any more to set the row's status, so it is put back here.
        s->item->setStatusType(SourceItem::kStatusCount);
    }
    ++_storeGeneration;
    if (_contextObserver)
        zv::NotificationCenter::defaultCenter().removeObserver(_contextObserver);
    // Zero stands for no observer, so neither a second call nor the destructor removes it again.
    _contextObserver = 0;
    // Goes after the observer, which was registered on the context that this object hands out. The
    // next dataUtils call builds a new one on the store then in force.
    _dataUtils.reset();
    _downloadedLoaded = false;
}

// The order of the steps matters: the group item comes first because it provides the three rows,
// the list states need those rows, and both engines must exist before setLoginController passes
// the prompt on to them.
ZVDownloadController::ZVDownloadController(ZVStoreStack *stack, zv::UserDefaults &defaults,
                                           QObject *parent)
    : ZVController(parent)
    , _stack(stack)
    , _defaults(defaults)
{
    zvInitDownloadsResources();

    _downloadSourceGroupItem = std::make_shared<ZVDownloadSourceGroupItem>(this);
    _availableItem = _downloadSourceGroupItem->availableDownloadsItem();
    _reDownloadItem = _downloadSourceGroupItem->redownloadItem();
    _downloadedItem = _downloadSourceGroupItem->downloadedItem();

    // Each state starts without an accessor, so no read is under way, and with both log-in flags
    // off.
    _available = {List::Available, _availableItem, nullptr, false, false};
    _redownload = {List::ReDownload, _reDownloadItem, nullptr, false, false};
    _downloaded = {List::Downloaded, _downloadedItem, nullptr, false, false};

    _availableController = new zv::ArrayController(this);
    _redownloadController = new zv::ArrayController(this);
    _downloadedController = new zv::ArrayController(this);
    for (zv::ArrayController *controller :
         {_availableController.data(), _redownloadController.data(), _downloadedController.data()})
        controller->setKeyPathAccessor(&zvValueForKeyPath); // the downloads' own keys
    _downloadedController->setSortDescriptors(
        {zv::SortDescriptor{QStringLiteral("receivedDate"), true}});

    // The three screens are built when first shown or asked for; the lists are there from
    // the start.

    // A list's change redraws its row's badge.
    connect(this, &ZVDownloadController::listChanged, this,
            [this](List list) { listItem(list)->countDidChange(); });
    // Whatever the Downloaded list holds has its files looked at.
    connect(_downloadedController, &zv::ArrayController::arrangedObjectsChanged, this,
            [this] { scheduleFileCheck(); });

    // Each of the two fetched lists has an engine of its own, and listOfDownloader tells from the
    // engine which list a callback belongs to.
    _availableDownloader = std::make_unique<ZVDownloader>(this, _defaults);
    _redownloadDownloader = std::make_unique<ZVDownloader>(this, _defaults);
    setLoginController(&ZVLoginDetailsController::sharedInstance());

    _defaults.addObserver(
        ZVDownloader::kMaxConcurrentDownloadsKey,
        [this](const QString &, const QVariant &) {
            // Raising the limit starts what waited; both engines are asked.
            QTimer::singleShot(0, this, [this] {
                // Runs at a later turn of the event loop, once the code that changed the setting
                // has returned. The timer has this controller as its context, so the call is
                // dropped if the controller is gone by then.
                _availableDownloader->processPending();
                _redownloadDownloader->processPending();
            });
        },
        this);
}

ZVDownloadController::~ZVDownloadController()
{
    // The accessors are shared and may outlive this object, so their requests are cancelled here.
    for (ListState *s : {&_available, &_redownload, &_downloaded})
        if (s->accessor)
            s->accessor->cancel();
    // The observer's lambda captures this controller, so it must be removed before the controller
    // goes.
    if (_contextObserver)
        zv::NotificationCenter::defaultCenter().removeObserver(_contextObserver);
}

// Hands the same prompt to both engines, so it can only be called once they exist.
void ZVDownloadController::setLoginController(ZVLoginDetailsController *controller)
{
    _loginController = controller;
    _availableDownloader->setLoginController(controller);
    _redownloadDownloader->setLoginController(controller);
}

// Built on first need and kept until forgetStore. Answers null while there is no store, no context
// or no entity for the records, so callers must allow for null; nothing is remembered of a failed
// attempt, and the next call tries again.
ZVDataUtils *ZVDownloadController::dataUtils()
{
    ZVStoreStack *stack = _usesSharedStack ? sharedStack() : _stack;
    // Only a store whose model has the download records is written to.
    if (!_dataUtils && stack && stack->managedObjectModel()
        && stack->managedObjectModel()->entity(kDownloadedEntity)
        && stack->managedObjectContext()) {
        _dataUtils = std::make_unique<ZVDataUtils>(*stack, _defaults);
        // Downloaded records inserted anywhere join the Downloaded list.
        _contextObserver = zv::NotificationCenter::defaultCenter().addObserver(
            zv::kManagedObjectContextObjectsDidChangeNotification,
            _dataUtils->managedObjectContext(), [this](const zv::Notification &notification) {
                objectsDidChange(notification.userInfo);
            });
    }
    return _dataUtils.get();
}

// Const for callers although the first call fills the list's slot, hence the cast. The answer can
// be null: the slot is a QPointer, and a screen that was deleted is not built a second time,
// because its flag stays set.
ZVDownloadListScreen *ZVDownloadController::screen(List list) const
{
    auto *self = const_cast<ZVDownloadController *>(this);
    QPointer<ZVDownloadListScreen> &slot = list == List::Available    ? self->_availableScreen
                                           : list == List::ReDownload ? self->_reDownloadScreen
                                                                      : self->_downloadedScreen;
    // The enum's values 0, 1 and 2 index the three flags, so another list would need a longer
    // array.
    bool &built = self->_screenBuilt[int(list)];
    if (!built) {
        // Set before the constructor runs, so a call back into this method during construction
        // gets null instead of building a second screen.
        built = true;
        // The screen takes the list as it is now: its rows, selection, counts and status.
        slot = new ZVDownloadListScreen(self, list);
        slot->setSourceItem(list == List::Available    ? _availableItem
                            : list == List::ReDownload ? _reDownloadItem
                                                       : _downloadedItem);
    }
    return slot;
}

ZVDownloadListScreen *ZVDownloadController::availableScreen() const
{
    return screen(List::Available);
}

ZVDownloadListScreen *ZVDownloadController::reDownloadScreen() const
{
    return screen(List::ReDownload);
}

ZVDownloadListScreen *ZVDownloadController::downloadedScreen() const
{
    return screen(List::Downloaded);
}

SourceItemPtr ZVDownloadController::downloadSourceGroupItem() const
{
    return _downloadSourceGroupItem;
}

// Of the three lists only Downloaded is started here; viewForItem fetches a list when its row is
// opened.
void ZVDownloadController::addItems(QList<SourceItemPtr> &items)
{
    items.append(_downloadSourceGroupItem);
    restoreDownloadedInBackground();
}

ZVDownloadListSourceItem *ZVDownloadController::listItem(List list) const
{
    const SourceItemPtr &item = list == List::Available    ? _availableItem
                                : list == List::ReDownload ? _reDownloadItem
                                                           : _downloadedItem;
    // The rows are held as plain source items, so this unchecked cast relies on all three being
    // download list items.
    return static_cast<ZVDownloadListSourceItem *>(item.get());
}

// The fetch comes before the screen is asked for, so a screen built here takes the list as the
// fetch left it. The view is null when the screen no longer exists.
QWidget *ZVDownloadController::viewForItem(SourceItem *item)
{
    if (item == _availableItem.get()) {
        fetchAvailableDownloads();
        ZVDownloadListScreen *shown = availableScreen();
        return shown ? shown->view() : nullptr;
    }
    if (item == _reDownloadItem.get()) {
        fetchRedownloadDownloads();
        ZVDownloadListScreen *shown = reDownloadScreen();
        return shown ? shown->view() : nullptr;
    }
    if (item == _downloadedItem.get()) {
        fetchDownloadedDownloads();
        ZVDownloadListScreen *shown = downloadedScreen();
        return shown ? shown->view() : nullptr;
    }
    // Not one of the three rows, for example the group item itself.
    return nullptr;
}

bool ZVDownloadController::isDownloading() const
{
    return _availableDownloader->isDownloading() || _redownloadDownloader->isDownloading();
}

ZVDownloadController::ListState &ZVDownloadController::state(List list)
{
    switch (list) {
    case List::Available:
        return _available;
    case List::ReDownload:
        return _redownload;
    case List::Downloaded:
        // Downloaded leaves the switch for the final return, so a value outside the enum still
        // yields a state.
        break;
    }
    return _downloaded;
}

// Matches by pointer, so an accessor that was reset or replaced belongs to no list and gives null;
// that tells a late answer from a current one. Do not pass null, since it would match the first
// list that has no accessor.
ZVDownloadController::ListState *ZVDownloadController::stateForAccessor(const ZVAccessor *accessor)
{
    for (ListState *s : {&_available, &_redownload, &_downloaded})
        if (s->accessor.get() == accessor)
            return s;
    return nullptr;
}

void ZVDownloadController::queue(zv::ArrayController *controller, ZVDownloader *downloader,
                                 bool all)
{
    // The rows are copied out first, so a change to the controller's rows or selection while
    // downloads are being queued does not disturb the loop.
    const QList<ZVDownloadPtr> rows
        = downloadsOf(all ? controller->arrangedObjects() : controller->selectedObjects());
    for (const ZVDownloadPtr &download : rows) {
        const int status = download->status();
        // Rows in another status are passed over: of three rows that are Ready, Failed and
        // something else, two are queued.
        if (status == ZVDownloader::Ready || status == ZVDownloader::Failed)
            downloader->download(download);
    }
}

void ZVDownloadController::download(QObject *)
{
    queue(_availableController, _availableDownloader.get(), false);
}

void ZVDownloadController::downloadAll(QObject *)
{
    queue(_availableController, _availableDownloader.get(), true);
}

void ZVDownloadController::redownload(QObject *)
{
    queue(_redownloadController, _redownloadDownloader.get(), false);
}

void ZVDownloadController::redownloadAll(QObject *)
{
    queue(_redownloadController, _redownloadDownloader.get(), true);
}

void ZVDownloadController::resetLastCheckTime(QObject *)
{
    // A read under way is dropped first, so its answer can no longer be matched to this list and
    // mixed up with that of the new fetch.
    if (_downloaded.accessor) {
        _downloaded.accessor->cancel();
        _downloaded.accessor.reset();
    }
    // Removed before the fetch, so that the fetch finds no stored time to start from.
    _defaults.removeObjectForKey(kDownloadedLastCheckTimeKey);
    fetchDownloadedDownloads();
}

void ZVDownloadController::showSettings(QObject *)
{
    ZVApplication::showPreferences(QStringLiteral("Downloads"));
}

// The same test that queue applies to each row. Keep the two in step, or an action could be
// offered for rows that queue then skips. An empty list gives false.
bool ZVDownloadController::isActionValidForDownloads(const QList<ZVDownloadPtr> &downloads)
{
    return std::any_of(downloads.cbegin(), downloads.cend(), [](const ZVDownloadPtr &d) {
        return d->status() == ZVDownloader::Ready || d->status() == ZVDownloader::Failed;
    });
}

ZVDownloadController::List
ZVDownloadController::listOfDownloader(const ZVDownloader *downloader) const
{
    // Any engine other than the re-download one counts as Available, so only this controller's own
    // two engines should be asked about.
    return downloader == _redownloadDownloader.get() ? List::ReDownload : List::Available;
}

void ZVDownloadController::showDownloadedItemWithIdentifier(qint64 identifier)
{
    // Loaded before the screen searches, so that it has the rows to look through.
    loadDownloadedDownloads();
    ZVDownloadListScreen *shown = downloadedScreen();
    // The row is selected last and only when the screen has found the download, so a miss leaves
    // the source list's selection as it was.
    if (shown && shown->showDownloadWithIdentifier(identifier))
        selectSourceItem(_downloadedItem);
}

void ZVDownloadController::showAvailableView(QObject *sender)
{
    Q_UNUSED(sender)
    selectSourceItem(_availableItem);
}

void ZVDownloadController::showReDownloadView(QObject *sender)
{
    Q_UNUSED(sender)
    selectSourceItem(_reDownloadItem);
}

void ZVDownloadController::selectSourceItem(const SourceItemPtr &item)
{
    // Without an application controller nothing is selected. Only the raw pointer is handed over;
    // this controller keeps its items alive.
    if (AppControllerInterface *appController = AppControllerInterface::shared())
        appController->selectSourceListItem(item.get());
}
