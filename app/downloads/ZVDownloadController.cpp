#include "ZVDownloadController.h"

#include "AppControllerInterface.h"
#include "DownloadsLogging.h"
#include "DownloadsResources.h"
#include "ImageNamed.h"
#include "ZVAvailableDownloadsSourceItem.h"
#include "ZVDownloadListScreen.h"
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

const QString ZVDownloadController::kDownloadedLastCheckTimeKey
    = QStringLiteral("downloadedLastCheckTime");
const QString ZVDownloadController::kCreatePlaylistKey = QStringLiteral("createiTunesPlaylist");
const QString ZVDownloadController::kLaunchLibraryKey = QStringLiteral("launchiTunesIfNotRunning");
const QString ZVDownloadController::kNotificationsKey = QStringLiteral("downloadNotifications");

namespace {

const char *const kAccountRequiredMessage = "Trackmoor account details required";
const char *const kAccountRequiredInfo = "Zarvel requires you to enter your Trackmoor account "
                                         "details so that it can access your download library.";
const char *const kLoginFailedMessage = "Failed to log in to Trackmoor";
const char *const kLoginFailedInfo = "Check that your account details are correct.";

const QString kDownloadedEntity = QStringLiteral("Downloaded");
const QString kPurchasedEntity = QStringLiteral("Purchased");
const QString kDownloadTemplate = QStringLiteral("downloadForIdentifier");
const QString kPurchasedTemplate = QStringLiteral("purchasedForIdentifier");

ZVDownloadController *&sharedController()
{
    static ZVDownloadController *controller = nullptr;
    return controller;
}

ZVStoreStack *&sharedStack()
{
    static ZVStoreStack *stack = nullptr;
    return stack;
}

QVariantList variants(const QList<ZVDownloadPtr> &downloads)
{
    QVariantList list;
    for (const ZVDownloadPtr &download : downloads)
        list.append(zv::archivableVariant(download));
    return list;
}

QList<ZVDownloadPtr> downloadsOf(const QVariantList &rows)
{
    QList<ZVDownloadPtr> list;
    for (const QVariant &row : rows)
        if (auto download = zv::archivableCast<ZVDownload>(row))
            list.append(download);
    return list;
}

ZVDownloadPtr downloadFromVariant(const QVariant &value)
{
    if (auto download = value.value<ZVDownloadPtr>())
        return download;
    return zv::archivableCast<ZVDownload>(value);
}

bool holds(const QList<ZVDownloadPtr> &list, const ZVDownloadPtr &download)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const ZVDownloadPtr &held) {
        return ZVObject::isEqual(held, download);
    });
}

} // namespace

ZVDownloadController &ZVDownloadController::sharedInstance()
{
    static ZVDownloadController *shared = [] {
        auto *made = new ZVDownloadController(nullptr); // the whole process
        made->_usesSharedStack = true;
        sharedController() = made;
        return made;
    }();
    return *shared;
}

void ZVDownloadController::setStoreStack(ZVStoreStack *stack)
{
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
        s->accessor->cancel();
        s->accessor.reset();
        s->awaitingPrompt = false;
        s->item->setStatusType(SourceItem::kStatusCount);
    }
    ++_storeGeneration;
    if (_contextObserver)
        zv::NotificationCenter::defaultCenter().removeObserver(_contextObserver);
    _contextObserver = 0;
    _dataUtils.reset();
    _downloadedLoaded = false;
}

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

    _available = {List::Available, _availableItem, nullptr, {}, {}, false, false};
    _redownload = {List::ReDownload, _reDownloadItem, nullptr, {}, {}, false, false};
    _downloaded = {List::Downloaded, _downloadedItem, nullptr, {}, {}, false, false};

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

    _availableDownloader = std::make_unique<ZVDownloader>(this, _defaults);
    _redownloadDownloader = std::make_unique<ZVDownloader>(this, _defaults);
    setLoginController(&ZVLoginDetailsController::sharedInstance());

    _defaults.addObserver(
        ZVDownloader::kMaxConcurrentDownloadsKey,
        [this](const QString &, const QVariant &) {
            // Raising the limit starts what waited; both engines are asked.
            QTimer::singleShot(0, this, [this] {
                _availableDownloader->processPending();
                _redownloadDownloader->processPending();
            });
        },
        this);
}

ZVDownloadController::~ZVDownloadController()
{
    for (ListState *s : {&_available, &_redownload, &_downloaded})
        if (s->accessor)
            s->accessor->cancel();
    if (_contextObserver)
        zv::NotificationCenter::defaultCenter().removeObserver(_contextObserver);
}

void ZVDownloadController::setLoginController(ZVLoginDetailsController *controller)
{
    if (_loginController)
        disconnect(_loginController, nullptr, this, nullptr);
    _loginController = controller;
    _availableDownloader->setLoginController(controller);
    _redownloadDownloader->setLoginController(controller);
    if (!controller)
        return;
    connect(controller, &ZVLoginDetailsController::promptFinished, this, [this] {
        QTimer::singleShot(0, this, [this] {
            for (ListState *s : {&_available, &_redownload, &_downloaded}) {
                if (!s->awaitingPrompt || !_loginController || _loginController->inProgress())
                    continue;
                promptForList(*s);
            }
        });
    });
}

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

ZVDownloadListScreen *ZVDownloadController::screen(List list) const
{
    auto *self = const_cast<ZVDownloadController *>(this);
    QPointer<ZVDownloadListScreen> &slot = list == List::Available    ? self->_availableScreen
                                           : list == List::ReDownload ? self->_reDownloadScreen
                                                                      : self->_downloadedScreen;
    bool &built = self->_screenBuilt[int(list)];
    if (!built) {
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
    return static_cast<ZVDownloadListSourceItem *>(item.get());
}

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
        break;
    }
    return _downloaded;
}

ZVDownloadController::ListState *ZVDownloadController::stateForAccessor(const ZVAccessor *accessor)
{
    for (ListState *s : {&_available, &_redownload, &_downloaded})
        if (s->accessor.get() == accessor)
            return s;
    return nullptr;
}

void ZVDownloadController::fetchAvailableDownloads()
{
    fetch(_available);
}

void ZVDownloadController::fetchRedownloadDownloads()
{
    fetch(_redownload);
}

void ZVDownloadController::fetchDownloadedDownloads()
{
    loadDownloadedDownloads();
    fetch(_downloaded);
}

void ZVDownloadController::fetch(ListState &s)
{
    s.item->setStatusType(2);
    if (s.accessor)
        s.accessor->setDelegate(nullptr); // its answers are superseded
    auto accessor = std::make_shared<ZVAccountAccessor>(this, true, true);
    s.accessor = accessor;
    switch (s.list) {
    case List::Available:
        accessor->setUseCache(false);
        accessor->availableDownloads();
        break;
    case List::ReDownload:
        accessor->setUseCache(false);
        accessor->redownloadDownloads();
        break;
    case List::Downloaded:
        accessor->downloadedDownloads();
        break;
    }
}

void ZVDownloadController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                            const QString &operation)
{
    ListState *s = stateForAccessor(accessor);
    if (!s)
        return; // superseded
    if (operation == QLatin1String("login")) {
        fetch(*s);
        return;
    }
    const QVariantList page = result.toList();
    if (operation == QLatin1String("availableDownloads") && s->list == List::Available)
        handleAvailablePage(*s, page, true);
    else if (operation == QLatin1String("redownloadDownloads") && s->list == List::ReDownload)
        handleAvailablePage(*s, page, false);
    else if (operation == QLatin1String("downloadedDownloads") && s->list == List::Downloaded)
        handleDownloadedPage(*s, page);
}

void ZVDownloadController::handleAvailablePage(ListState &s, const QVariantList &page,
                                               bool checkDownloaded)
{
    QList<ZVDownloadPtr> &list
        = s.list == List::Available ? _availableDownloads : _redownloadDownloads;
    zv::ArrayController *controller
        = s.list == List::Available ? _availableController : _redownloadController;
    ZVDataUtils *utils = dataUtils();
    for (const QVariant &value : page) {
        const ZVDownloadPtr download = downloadFromVariant(value);
        if (!download)
            continue;
        const bool recorded = checkDownloaded && utils
                              && utils->countFor(download->identifier(), kDownloadTemplate) != 0;
        if (!holds(list, download) && !recorded) {
            list.append(download);
            controller->addObject(zv::archivableVariant(download));
        }
        updatePurchased(download->track());
    }
    Q_EMIT listChanged(s.list);
    if (!s.accessor->moreResults())
        s.item->setStatusType(1);
}

void ZVDownloadController::handleDownloadedPage(ListState &s, const QVariantList &page)
{
    QList<ZVDownloadPtr> downloads;
    for (const QVariant &value : page)
        if (const ZVDownloadPtr download = downloadFromVariant(value))
            downloads.append(download);
    const bool goOn = processDownloadedDownloads(downloads);
    if (!goOn)
        s.accessor->cancel();
    if (!goOn || !s.accessor->moreResults())
        finishRead(s);
}

void ZVDownloadController::finishRead(ListState &s)
{
    s.item->setStatusType(1);
    if (s.list == List::Downloaded)
        _defaults.setObject(QDateTime::currentDateTimeUtc(), kDownloadedLastCheckTimeKey);
}

bool ZVDownloadController::processDownloadedDownloads(const QList<ZVDownloadPtr> &downloads)
{
    if (downloads.isEmpty())
        return true;
    const QDateTime lastCheck = _defaults.objectForKey(kDownloadedLastCheckTimeKey).toDateTime();
    if (downloads.size() >= 2 && lastCheck.isValid()
        && lastCheck > downloads.first()->receivedDate())
        return false; // everything from here on was read before
    // The store is opened only once records are read or written.
    loadDownloadedDownloads();
    ZVDataUtils *utils = dataUtils();
    const QString user = _defaults.stringForKey(ZVDownloader::kUsernameKey);
    for (const ZVDownloadPtr &download : downloads) {
        if (utils) {
            const zv::ManagedObjectPtr record
                = utils->fetchFirstFor(download->identifier(), kDownloadTemplate);
            if (record) {
                const ZVDownloadPtr recorded
                    = downloadFromVariant(record->valueForKey(QStringLiteral("object")));
                if (!recorded || recorded->receivedDate() <= download->receivedDate()) {
                    // The store's record is the later one (a clock or a zone apart, say), but
                    // only this computer knows where the file is.
                    if (download->localFile().isEmpty() && recorded)
                        download->setLocalFile(recorded->localFile());
                    for (const ZVDownloadPtr &entry : std::as_const(_downloadedDownloads)) {
                        if (entry->identifier() == download->identifier()) {
                            entry->setReceivedDate(download->receivedDate());
                            entry->setLocalFile(download->localFile());
                            break;
                        }
                    }
                    record->setValue(zv::archivableVariant(download), QStringLiteral("object"));
                    record->setValue(download->localFile(), QStringLiteral("localFile"));
                    record->setValue(download->receivedDate(), QStringLiteral("receivedDate"));
                }
            } else if (const zv::ManagedObjectPtr inserted
                       = utils->managedObjectForEntity(kDownloadedEntity)) {
                inserted->setValue(download->identifier(), QStringLiteral("identifier"));
                inserted->setValue(user, QStringLiteral("user"));
                inserted->setValue(zv::archivableVariant(download), QStringLiteral("object"));
                inserted->setValue(download->localFile(), QStringLiteral("localFile"));
                inserted->setValue(download->receivedDate(), QStringLiteral("receivedDate"));
            }
        }
        updatePurchased(download->track());
    }
    if (utils)
        utils->save();
    _downloadedController->rearrangeObjects();
    Q_EMIT listChanged(List::Downloaded);
    scheduleFileCheck();
    return true;
}

void ZVDownloadController::updatePurchased(const ZVTrackPtr &track)
{
    ZVDataUtils *utils = dataUtils();
    const QString user = _defaults.stringForKey(ZVDownloader::kUsernameKey);
    // Without an account name the count cannot tell: nothing is recorded.
    if (!track || !utils || user.isEmpty())
        return;
    if (utils->countFor(track->identifier(), kPurchasedTemplate) != 0)
        return;
    if (const zv::ManagedObjectPtr record = utils->managedObjectForEntity(kPurchasedEntity)) {
        record->setValue(track->identifier(), QStringLiteral("identifier"));
        record->setValue(user, QStringLiteral("user"));
    }
}

void ZVDownloadController::loadDownloadedDownloads()
{
    if (_downloadedLoaded)
        return;
    ZVDataUtils *utils = dataUtils();
    if (!utils)
        return;
    QList<ZVDownloadPtr> restored;
    for (const zv::ManagedObjectPtr &record : utils->fetchAllForEntity(kDownloadedEntity))
        if (const ZVDownloadPtr download
            = downloadFromVariant(record->valueForKey(QStringLiteral("object"))))
            restored.append(download);
    takeRestoredDownloads(restored);
}

void ZVDownloadController::restoreDownloadedInBackground()
{
    ZVStoreStack *stack = _usesSharedStack ? sharedStack() : _stack;
    if (!stack || _downloadedLoaded)
        return;
    QPointer<ZVDownloadController> self(this);
    const int generation = _storeGeneration;
    stack->whenOpen(this, [self, stack, generation] {
        if (!self || self->_downloadedLoaded || self->_storeGeneration != generation)
            return;
        const zv::PersistentStoreCoordinatorPtr coordinator = stack->persistentStoreCoordinator();
        if (!coordinator)
            return;
        // The records are read and unarchived in a context of the downloads queue's own.
        ZVDownloader::downloadsQueue().addOperation([self, coordinator, generation] {
            coordinator->lock();
            auto context = std::make_unique<zv::ManagedObjectContext>(coordinator);
            coordinator->unlock();
            QList<ZVDownloadPtr> restored;
            for (const zv::ManagedObjectPtr &record :
                 ZVExtensions::fetchAllForEntity(*context, kDownloadedEntity))
                if (const ZVDownloadPtr download
                    = downloadFromVariant(record->valueForKey(QStringLiteral("object"))))
                    restored.append(download);
            context.reset();
            zv::runOnMainThread(
                [self, restored, generation] {
                    if (self && !self->_downloadedLoaded && self->_storeGeneration == generation)
                        self->takeRestoredDownloads(restored);
                },
                false);
        });
    });
}

void ZVDownloadController::takeRestoredDownloads(const QList<ZVDownloadPtr> &restored)
{
    _downloadedLoaded = true;
    // Rows added meanwhile (a file finished) stay, once.
    QList<ZVDownloadPtr> rows = restored;
    for (const ZVDownloadPtr &download : std::as_const(_downloadedDownloads))
        if (!holds(rows, download))
            rows.append(download);
    _downloadedDownloads = rows;
    _downloadedController->setContent(variants(_downloadedDownloads));
    Q_EMIT listChanged(List::Downloaded);
    scheduleFileCheck();
}

ZVDownloadFileState ZVDownloadController::fileState(qint64 identifier) const
{
    return _fileStates.value(identifier, ZVDownloadFileState::Unknown);
}

void ZVDownloadController::scheduleFileCheck()
{
    if (_fileCheckScheduled)
        return;
    _fileCheckScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _fileCheckScheduled = false;
        checkDownloadedFiles();
    });
}

void ZVDownloadController::checkDownloadedFiles()
{
    struct Row
    {
        qint64 identifier;
        QString path;
        qint64 size;
    };
    QList<Row> rows;
    for (const ZVDownloadPtr &download : downloadsOf(_downloadedController->content()))
        rows.append({download->identifier(), download->localFile(), download->fileSize()});
    QPointer<ZVDownloadController> self(this);
    // The files are looked at off the main thread.
    ZVDownloader::downloadsQueue().addOperation([self, rows] {
        QHash<qint64, ZVDownloadFileState> states;
        for (const Row &row : rows) {
            const QFileInfo file(row.path);
            states.insert(row.identifier, row.path.isEmpty() ? ZVDownloadFileState::NotHere
                                          : !file.isFile()   ? ZVDownloadFileState::Missing
                                          : row.size > 0 && file.size() < row.size
                                              ? ZVDownloadFileState::Incomplete
                                              : ZVDownloadFileState::Whole);
        }
        zv::runOnMainThread(
            [self, states] {
                if (!self || self->_fileStates == states)
                    return;
                self->_fileStates = states;
                Q_EMIT self->listChanged(List::Downloaded);
            },
            false);
    });
}

bool ZVDownloadController::canDownloadAgain(const ZVDownloadPtr &download) const
{
    const ZVDownloadFileState state = fileState(download->identifier());
    const int status = download->status();
    return state != ZVDownloadFileState::Whole && state != ZVDownloadFileState::Unknown
           && status != ZVDownloader::Pending && status != ZVDownloader::Downloading;
}

void ZVDownloadController::downloadAgain(const QList<ZVDownloadPtr> &downloads)
{
    for (const ZVDownloadPtr &download : downloads)
        if (canDownloadAgain(download))
            _redownloadDownloader->download(download);
    Q_EMIT listChanged(List::Downloaded);
}

void ZVDownloadController::objectsDidChange(const QVariantMap &userInfo)
{
    bool added = false;
    for (const QVariant &value : userInfo.value(zv::kInsertedObjectsKey).toList()) {
        const auto object = value.value<zv::ManagedObjectPtr>();
        if (!object || object->entityName() != kDownloadedEntity)
            continue;
        if (const ZVDownloadPtr download
            = downloadFromVariant(object->valueForKey(QStringLiteral("object")))) {
            _downloadedDownloads.append(download);
            _downloadedController->addObject(zv::archivableVariant(download));
            added = true;
        }
    }
    if (added) {
        Q_EMIT listChanged(List::Downloaded);
        scheduleFileCheck();
    }
}

void ZVDownloadController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                          const QString &operation)
{
    Q_UNUSED(operation)
    ListState *s = stateForAccessor(accessor);
    if (!s) {
        // No list's current request: the application shows it.
        if (AppControllerInterface *app = AppControllerInterface::shared())
            app->displayError(error);
        return;
    }
    if (error.domain() == ZVErrorDomain && error.code() == ZVErrorCode::RegistrationAlert) {
        loginForList(*s, tr(kAccountRequiredMessage), tr(kAccountRequiredInfo), false);
        return;
    }
    if (error.domain() == ZVErrorDomain && error.code() == ZVErrorCode::Login
        && accessor->message().displayHeader() == QLatin1String("Invalid Login")) {
        loginForList(*s, tr(kLoginFailedMessage), tr(kLoginFailedInfo), true);
        return;
    }
    s->item->setStatusType(1);
    presentError(error);
}

void ZVDownloadController::loginForList(ListState &s, const QString &message, const QString &info,
                                        bool failed)
{
    s.pendingPromptMessage = message;
    s.pendingPromptInfo = info;
    s.pendingPromptFailed = failed;
    s.awaitingPrompt = true;
    // A prompt is open (Qt delivers this failure inside its event loop): wait for it.
    if (_loginController && _loginController->inProgress())
        return;
    promptForList(s);
}

void ZVDownloadController::promptForList(ListState &s)
{
    s.awaitingPrompt = false;
    if (!_loginController) {
        s.item->setStatusType(1);
        return;
    }
    const std::optional<QString> password = _loginController->passwordByPromptingWithMessage(
        s.pendingPromptMessage, s.pendingPromptInfo, s.pendingPromptFailed);
    if (!password) {
        s.item->setStatusType(1); // cancelled: the list stays as it was
        return;
    }
    loginUsingAccessor(s, *password);
}

void ZVDownloadController::loginUsingAccessor(ListState &s, const QString &password)
{
    if (s.accessor && s.accessor->isExecuting()
        && s.accessor->context().operation() == QLatin1String("login"))
        return;
    auto accessor = std::make_shared<ZVAccountAccessor>(this, true, true);
    s.accessor = accessor;
    accessor->loginWithUser(_defaults.stringForKey(ZVDownloader::kUsernameKey), password);
}

void ZVDownloadController::queue(zv::ArrayController *controller, ZVDownloader *downloader,
                                 bool all)
{
    const QList<ZVDownloadPtr> rows
        = downloadsOf(all ? controller->arrangedObjects() : controller->selectedObjects());
    for (const ZVDownloadPtr &download : rows) {
        const int status = download->status();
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
    if (_downloaded.accessor) {
        _downloaded.accessor->cancel();
        _downloaded.accessor.reset();
    }
    _defaults.removeObjectForKey(kDownloadedLastCheckTimeKey);
    fetchDownloadedDownloads();
}

void ZVDownloadController::showSettings(QObject *)
{
    ZVApplication::showPreferences(QStringLiteral("Downloads"));
}

bool ZVDownloadController::isActionValidForDownloads(const QList<ZVDownloadPtr> &downloads)
{
    return std::any_of(downloads.cbegin(), downloads.cend(), [](const ZVDownloadPtr &d) {
        return d->status() == ZVDownloader::Ready || d->status() == ZVDownloader::Failed;
    });
}

ZVDownloadController::List
ZVDownloadController::listOfDownloader(const ZVDownloader *downloader) const
{
    return downloader == _redownloadDownloader.get() ? List::ReDownload : List::Available;
}

void ZVDownloadController::downloaderDidStart(ZVDownloader *downloader,
                                              const ZVDownloadPtr &download)
{
    Q_EMIT listChanged(listOfDownloader(downloader));
    // A Downloaded row downloaded again shows its transfer too.
    if (_downloadedController->indexOfContentObject(zv::archivableVariant(download)) >= 0)
        Q_EMIT listChanged(List::Downloaded);
}

void ZVDownloadController::downloaderDidReceiveData(ZVDownloader *, const ZVDownloadPtr &download)
{
    Q_EMIT progressChanged(download);
}

void ZVDownloadController::downloaderDidFail(ZVDownloader *downloader,
                                             const ZVDownloadPtr &download, const zv::Error &)
{
    Q_EMIT listChanged(listOfDownloader(downloader));
    if (_downloadedController->indexOfContentObject(zv::archivableVariant(download)) >= 0)
        Q_EMIT listChanged(List::Downloaded);
}

void ZVDownloadController::downloaderDidEnd(ZVDownloader *downloader, const ZVDownloadPtr &download)
{
    const List list = listOfDownloader(downloader);
    QList<ZVDownloadPtr> &rows
        = list == List::Available ? _availableDownloads : _redownloadDownloads;
    zv::ArrayController *controller
        = list == List::Available ? _availableController : _redownloadController;
    rows.removeAll(download);
    const qsizetype index = controller->indexOfContentObject(zv::archivableVariant(download));
    if (index >= 0) {
        QVariantList content = controller->content();
        content.removeAt(index);
        controller->setContent(content);
    }
    Q_EMIT listChanged(list);
    if (_defaults.boolForKey(kCreatePlaylistKey))
        addDownloadToPlaylist(download);
    processDownloadedDownloads({download});
    notifyUser(download);
}

QString ZVDownloadController::playlistNameForDate(const QDate &date)
{
    const QString day
        = ZVDownloader::makeStringSafe(QLocale().toString(date, QLocale::ShortFormat));
    return ZVDownloadPath::fitToBytes(
        ZVDownloadPath::cleanComponent(QStringLiteral("Trackmoor Downloads - %1").arg(day)),
        255 - 6);
}

void ZVDownloadController::addDownloadToPlaylist(const ZVDownloadPtr &download)
{
    const bool launch = _defaults.boolForKey(kLaunchLibraryKey);
    const QString name = playlistNameForDate(QDate::currentDate());
    const QString file = download->localFile();
    QPointer<ZVDownloadController> self(this);
    // The library's files are written off the main thread; nothing is reported.
    ZVDownloader::downloadsQueue().addOperation([self, download, launch, name, file] {
        if (zv::MusicLibraryPlaylists::isRunning()
            || (launch && zv::MusicLibraryPlaylists::launch()))
            zv::MusicLibraryPlaylists::addFileToPlaylist(file, name);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, download] {
                if (self)
                    Q_EMIT self->playlistUpdated(download);
            },
            Qt::QueuedConnection);
    });
}

void ZVDownloadController::setNotifier(zv::DesktopNotifier *notifier)
{
    _notifier = notifier;
}

void ZVDownloadController::notifyUser(const ZVDownloadPtr &download)
{
    if (!_notifier || !_defaults.boolForKey(kNotificationsKey))
        return;
    const ZVTrackPtr track = download->track();
    QString description = track ? track->name() : QString();
    if (track && !track->mixName().isEmpty())
        description = QStringLiteral("%1 - %2").arg(description, track->mixName());
    _notifier->notify(tr("Download Complete"), description,
                      {{QStringLiteral("Type"), QStringLiteral("Download finished")},
                       {QStringLiteral("Identifier"), download->identifier()}});
}

void ZVDownloadController::showDownloadedItemWithIdentifier(qint64 identifier)
{
    loadDownloadedDownloads();
    ZVDownloadListScreen *shown = downloadedScreen();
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
    if (AppControllerInterface *appController = AppControllerInterface::shared())
        appController->selectSourceListItem(item.get());
}
