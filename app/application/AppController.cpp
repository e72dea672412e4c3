#include "AppController.h"

#include "ApplicationLogging.h"
#include "ZVLicenseWindowController.h"
#include "ZVMailingListController.h"
#include "ZVMainWindow.h"
#include "ZVSoftwareUpdater.h"
#include "ZVUtilitiesSourceGroup.h"

#include "SourceListAnimator.h"
#include "SourceListContentProvider.h"
#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVBottomBarSummary.h"
#include "ZVController.h"
#include "ZVMigration.h"
#include "ZVPasteboardTypes.h"
#include "ZVPlaceholderController.h"
#include "ZVStoreStack.h"

#include "KitResources.h"
#include "ZVKeyValue.h"
#include "ZVKitServices.h"
#include "ZVValueTransformers.h"
#include "ZVSearchControlView.h"
#include "ZVView.h"

#include "ZVArtworkTaggerController.h"
#include "ZVBrowserController.h"
#include "ZVCrateController.h"
#include "ZVDownloadController.h"
#include "ZVOfInterestController.h"
#include "ZVOfInterestPlayedTransformer.h"
#include "ZVOfInterestTransformer.h"
#include "ZVPathToIconTransformer.h"
#include "ZVPathToPathTransformer.h"
#include "ZVPlayedTransformer.h"
#include "ZVPlayer.h"
#include "ZVPlayerController.h"
#include "ZVPlayerHistory.h"
#include "ZVPlayerNotifications.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVTrackmoorSourceGroupItem.h"

#include "ZVConfigurationAccessor.h"
#include "ZVGenre.h"
#include "ZVTrack.h"
#include "ZVStringAdditions.h"

#include "desktop/DesktopNotifier.h"
#include "foundation/BundleInfo.h"
#include "foundation/Logging.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"
#include "ui/Alert.h"
#include "ui/ValueTransformer.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QUrl>

#include <algorithm>
#include <utility>

const QString ZVConfigurationLoadedNotification = QStringLiteral(
    "ZVConfigurationLoadedNotification");

namespace {

const QString kClassName = QStringLiteral("AppController");

const QString kUserHasAgreedLicense = QStringLiteral("userHasAgreedLicense");
const QString kShowBetaUpdates = QStringLiteral("showBetaUpdates");
const QString kUpdateFeedURL = QStringLiteral("updateFeedURL");
const QString kBetaUpdateFeedURL = QStringLiteral("betaUpdateFeedURL");
const QString kHasSeenWelcome = QStringLiteral("hasSeenWelcome");
const QString kHasRunBefore = QStringLiteral("hasRunBefore");
const QString kStartupCount = QStringLiteral("startupCount");
const QString kHasSeenMailingList = QStringLiteral("hasSeenMailingList");
const QString kLastRunVersion = QStringLiteral("lastRunVersion");
const QString kSourceListLastSelection = QStringLiteral("sourceListLastSelection");

const QString kConfigurationOperation = QStringLiteral("configuration");
const QString kGenresOperation = QStringLiteral("genres");

const QString kTerminateAction = QStringLiteral("terminate:");
const QString kShowMainWindowAction = QStringLiteral("showMainWindow:");
const QString kShowWelcomeTabAction = QStringLiteral("showWelcomeTab:");

constexpr int kAccessoryRightMargin = 23;

AppController *s_sharedInstance = nullptr;

template<class T>
void registerTransformer(const char *className)
{
    zv::ValueTransformer::setValueTransformer(std::make_shared<T>(),
                                              QString::fromLatin1(className));
}

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

QList<ZVGenrePtr> genresFromVariants(const QVariantList &list)
{
    QList<ZVGenrePtr> genres;
    for (const QVariant &value : list) {
        if (auto genre = zvObjectFromVariant<ZVGenre>(value))
            genres.append(genre);
    }
    return genres;
}

} // namespace

// --- class initialisation -------------------------------------------------------------------

void AppController::initialize()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;

    zvInitKitResources();
    zvInstallKeyPathAccessor();

    // Interface bindings find the transformers by their class names.
    zvRegisterKitValueTransformers();
    registerTransformer<ZVPathToPathTransformer>("ZVPathToPathTransformer");
    registerTransformer<ZVPathToIconTransformer>("ZVPathToIconTransformer");
    registerTransformer<ZVOfInterestPlayedTransformer>("ZVOfInterestPlayedTransformer");
    registerTransformer<ZVPlayedTransformer>("ZVPlayedTransformer");
    registerTransformer<ZVOfInterestTransformer>("ZVOfInterestTransformer");

    zv::Error error;
    if (!defaults().registerDefaultsFromResource(QStringLiteral(":/Defaults.plist"), &error))
        ZV_LOG_CLASS(lcApplication, kClassName, QStringLiteral("initialize"),
                     error.localizedDescription());

    ZVMigration().migrate();
}

AppController *AppController::sharedInstance()
{
    return s_sharedInstance;
}

// --- creation and wake-up -------------------------------------------------------------------

AppController::AppController(std::unique_ptr<ZVStoreStack> store, QObject *parent)
    : QObject(parent)
    , _store(store ? std::move(store) : std::make_unique<ZVStoreStack>())
    , _softwareUpdater(std::make_unique<ZVSoftwareUpdater>())
{
    Q_ASSERT(!s_sharedInstance);
    s_sharedInstance = this;
    AppControllerInterface::setShared(this);
    zv::ResponderChain::setApplicationDelegate(this);
    // The item tables reach the player and the browser through the kit's services.
    ZVKitServices::setPlayer(&ZVPlayerController::sharedInstance());
    ZVKitServices::setBrowser(&ZVBrowserController::sharedInstance());

    _notifier = new zv::DesktopNotifier(this);
    connect(_notifier, &zv::DesktopNotifier::clicked, this,
            [this](quint32, const QVariantMap &userInfo) { notificationClicked(userInfo); });
}

AppController::~AppController()
{
    if (_playbackObserver)
        zv::NotificationCenter::defaultCenter().removeObserver(_playbackObserver);
    if (_bootstrapAccessor)
        _bootstrapAccessor->cancel();
    _sourceListAnimator.reset();
    // The screens belong to their controllers, which outlive the window.
    if (_currentView)
        _currentView->setParent(nullptr);
    if (_bottomRightAccessoryView)
        _bottomRightAccessoryView->setParent(nullptr);
    delete _mainWindow;
    if (zv::ResponderChain::applicationDelegate() == this)
        zv::ResponderChain::setApplicationDelegate(nullptr);
    if (AppControllerInterface::shared() == this)
        AppControllerInterface::setShared(nullptr);
    if (s_sharedInstance == this)
        s_sharedInstance = nullptr;
}

bool AppController::launch()
{
    awakeFromNib();
    if (!applicationWillFinishLaunching())
        return false;
    applicationFinishedLaunching();
    return true;
}

void AppController::awakeFromNib()
{
    if (_awake)
        return;
    _awake = true;
    buildMainWindow();
    buildSourceList();

    connect(_sourceListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AppController::sourceListSelectionDidChange);
    _mainWindowKeyConnection = connect(_mainWindow, &ZVMainWindow::didBecomeKey, this,
                                       &AppController::mainWindowDidBecomeKey);
    connect(_mainWindow, &ZVMainWindow::closeRequested, this, [this] { terminate(_mainWindow); });
    auto *quit = new QAction(tr("Quit Zarvel"), _mainWindow);
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, [this, quit] { terminate(quit); });
    _mainWindow->addAction(quit);
    _playbackObserver = zv::NotificationCenter::defaultCenter().addObserver(
        playbackDidStartNotification, nullptr, this,
        [this](const zv::Notification &) { playbackDidStart(); });

    _sourceListView->registerForDraggedTypes(
        {ZVItemPboardType, QStringLiteral("text/uri-list")});
}

void AppController::buildMainWindow()
{
    _mainWindow = new ZVMainWindow;
    _sourceListView = _mainWindow->sourceListView();
    _sourceListController = _sourceListView->controller();
    _mainSplitView = _mainWindow->mainSplitView();
    _mainView = _mainWindow->mainView();
    _contentView = _mainWindow->bottomBar();
    _summary = new ZVBottomBarSummary(_mainWindow->summaryLabel(), this);

    ZVPlayerController &player = ZVPlayerController::sharedInstance();
    _searchControlView = new ZVSearchControlView;
    _mainWindow->setTitleBarViews(player.playerControlView(), player.playerContainerView(),
                                  _searchControlView);
}

void AppController::buildSourceList()
{
    _sourceListItems.clear();
    _sourceListItems.reserve(5);
    _trackmoorSourceItem = std::make_shared<ZVTrackmoorSourceGroupItem>();
    _sourceListItems.append(_trackmoorSourceItem);
    ZVOfInterestController::sharedInstance().addItems(_sourceListItems);
    ZVDownloadController::sharedInstance().addItems(_sourceListItems);
    ZVCrateController::sharedInstance().addItems(_sourceListItems);
    _sourceListItems.append(std::make_shared<ZVUtilitiesSourceGroup>());

    _sourceListController->setContent(_sourceListItems);
    _sourceListView->clearSelection();
    expandSourceItems();
    _sourceListAnimator = std::make_unique<SourceListAnimator>(_sourceListView);
}

void AppController::expandSourceItems()
{
    for (const QModelIndex &index : _sourceListController->allIndexes()) {
        SourceItem *item = _sourceListController->itemForIndex(index);
        if (item && !item->isExpandable())
            _sourceListView->expand(index);
    }
}

// --- launch ---------------------------------------------------------------------------------

bool AppController::applicationWillFinishLaunching()
{
    if (!defaults().boolForKey(kUserHasAgreedLicense)) {
        ZVLicenseWindowController license;
        if (!license.runModal(nullptr)) {
            ZV_LOG_CLASS(lcApplication, kClassName, QStringLiteral("applicationWillFinishLaunching"),
                         QStringLiteral("licence declined"));
            return false;
        }
        defaults().setBool(true, kUserHasAgreedLicense);
    }

    const QString feed = defaults().stringForKey(
        defaults().boolForKey(kShowBetaUpdates) ? kBetaUpdateFeedURL : kUpdateFeedURL);
    _softwareUpdater->setFeedURL(QUrl(feed));

    // Now that the tree is built and its headers are open, the user's expanded rows come back.
    _sourceListView->setAutosaveExpandedItems(true);
    return true;
}

void AppController::applicationFinishedLaunching()
{
    if (!defaults().boolForKey(kHasSeenWelcome)) {
        showWelcomeTab();
        defaults().setBool(true, kHasSeenWelcome);
    } else if (defaults().boolForKey(kHasRunBefore)) {
        loadSourceListSelection();
    }

    const qint64 startupCount = defaults().integerForKey(kStartupCount);
    showMainWindow();
    if (startupCount > 2 && !defaults().boolForKey(kHasSeenMailingList))
        showListSubscribeDialog();
    defaults().setInteger(startupCount + 1, kStartupCount);
    // The version text, compared component by component at the next start.
    defaults().setString(zv::BundleInfo::shortVersionString(), kLastRunVersion);
}

void AppController::mainWindowDidBecomeKey()
{
    if (!_mainWindowKeyConnection)
        return;
    disconnect(_mainWindowKeyConnection);
    _mainWindowKeyConnection = {};
    fetchConfiguration();
}

void AppController::showWelcomeTab(QObject *)
{
    auto *welcome = new ZVPlaceholderController(tr("Welcome to Zarvel"));
    ZVBrowserController::sharedInstance().showViewFromController(welcome, QStringLiteral("Welcome"),
                                                                 QImage(), true);
    defaults().setBool(true, kHasRunBefore);
}

void AppController::showListSubscribeDialog()
{
    ZVMailingListController::show(_mainWindow);
    defaults().setBool(true, kHasSeenMailingList);
    Q_EMIT listSubscribeDialogShown();
}

void AppController::loadSourceListSelection()
{
    QList<int> path{0, 1};
    const QByteArray stored = defaults().objectForKey(kSourceListLastSelection).toByteArray();
    if (!stored.isEmpty()) {
        if (const auto saved = SourceListModel::unarchivedIndexPath(stored))
            path = *saved;
    }
    const QModelIndex index = _sourceListController->indexForIndexPath(path);
    if (index.isValid())
        _sourceListView->setCurrentIndex(index);
}

void AppController::saveSourceListSelection()
{
    if (!_sourceListView)
        return;
    const QModelIndexList selected = _sourceListView->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return;
    const QList<int> path = _sourceListController->indexPathForIndex(selected.first());
    defaults().setObject(SourceListModel::archivedIndexPath(path), kSourceListLastSelection);
}

void AppController::showMainWindow(QObject *)
{
    if (!_mainWindow)
        return;
    if (_mainWindow->isMinimized())
        _mainWindow->showNormal();
    _mainWindow->show();
    _mainWindow->raise();
    _mainWindow->activateWindow();
}

bool AppController::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return true;
    showMainWindow();
    return false;
}

// --- configuration and genres ---------------------------------------------------------------

ZVConfigurationAccessor &AppController::makeBootstrapAccessor()
{
    // One bootstrap request at a time; the one it replaces delivers nothing more.
    if (_bootstrapAccessor)
        _bootstrapAccessor->cancel();
    _bootstrapAccessor = std::make_shared<ZVConfigurationAccessor>(this, true, true);
    return *_bootstrapAccessor;
}

void AppController::fetchConfiguration()
{
    setTrackmoorStatusType(SourceItem::kStatusBusy);
    makeBootstrapAccessor().configuration();
}

void AppController::fetchGenres()
{
    setTrackmoorStatusType(SourceItem::kStatusBusy);
    _genrePages.clear();
    makeBootstrapAccessor().genres();
}

void AppController::setTrackmoorStatusType(int type)
{
    if (_trackmoorSourceItem)
        _trackmoorSourceItem->setStatusType(type);
}

bool AppController::hasCachedConfiguration() const
{
    for (const char *key : {"secureUrl", "dataUrl", "currencyId"}) {
        const QString name = QString::fromLatin1(key);
        if (!defaults().hasUserValueForKey(name) || defaults().stringForKey(name).isEmpty())
            return false;
    }
    return true;
}

void AppController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                     const QString &operation)
{
    if (operation == kConfigurationOperation) {
        setTrackmoorStatusType(SourceItem::kStatusCount);
        if (result.toBool()) {
            fetchGenres();
        } else {
            const zv::Error error = accessor->error();
            handleFetchConfigurationError(error.isNull() ? std::nullopt
                                                         : std::optional<zv::Error>(error));
        }
        return;
    }
    if (operation == kGenresOperation) {
        // The list is taken whole: a long list arrives in pages, one delivery each.
        _genrePages.append(result.toList());
        if (accessor->moreResults())
            return;
        setTrackmoorStatusType(SourceItem::kStatusCount);
        const QVariantList genres = std::exchange(_genrePages, {});
        handleGenreResponse(genres);
        postConfigurationLoaded();
    }
}

void AppController::requestDidFail(ZVAccessor *, const zv::Error &error, const QString &operation)
{
    setTrackmoorStatusType(SourceItem::kStatusCount);
    if (operation == kConfigurationOperation) {
        handleFetchConfigurationError(error);
        return;
    }
    // The genre list, its default and the store group keep their previous state; start-up
    // goes on with the stored list.
    _genrePages.clear();
    presentError(error);
    postConfigurationLoaded();
}

void AppController::handleFetchConfigurationError(const std::optional<zv::Error> &error)
{
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(error ? error->localizedDescription()
                               : QStringLiteral("Failed to fetch configuration"));
    const bool cached = hasCachedConfiguration();
    int retry = 0;
    int proceed = -1;
    int quit = 0;
    if (cached) {
        alert.setInformativeText(QStringLiteral(
            "Zarvel was unable to fetch some required configuration from Trackmoor. There is "
            "cached configuration, but this may not be correct."));
        retry = alert.addButton(QStringLiteral("Retry"));
        proceed = alert.addButton(QStringLiteral("Continue"));
        quit = alert.addButton(QStringLiteral("Quit"));
    } else {
        alert.setInformativeText(QStringLiteral(
            "Zarvel was unable to fetch some required configuration from Trackmoor."));
        retry = alert.addButton(QStringLiteral("Retry"));
        quit = alert.addButton(QStringLiteral("Quit"));
    }
    const int answer = alert.runModal(_mainWindow);
    if (answer == retry) {
        fetchConfiguration();
    } else if (answer == proceed) {
        // Go on with the cached configuration and genre list.
        postConfigurationLoaded();
    } else if (answer == quit) {
        // A quit that is cancelled (running downloads) leaves the application without a
        // configuration: offer the choice again.
        if (!terminate(this))
            handleFetchConfigurationError(error);
    }
}

void AppController::handleGenreResponse(const QVariantList &genreList)
{
    QList<ZVGenrePtr> genres = genresFromVariants(genreList);
    std::stable_sort(genres.begin(), genres.end(),
                     [](const ZVGenrePtr &a, const ZVGenrePtr &b) { return a->name() < b->name(); });

    if (const auto previous = ZVCatalogueSourceItem::storedGenres()) {
        for (const ZVGenrePtr &genre : std::as_const(genres)) {
            const auto old = std::find_if(previous->begin(), previous->end(),
                                          [&](const ZVGenrePtr &p) { return p->isEqual(genre.get()); });
            if (old != previous->end())
                genre->setIsHidden((*old)->isHidden());
        }
    }

    zv::Error error;
    if (!ZVCatalogueSourceItem::storeGenres(genres, &error)) {
        ZV_LOG_CLASS(lcApplication, kClassName, QStringLiteral("handleGenreResponse"),
                     error.localizedDescription());
        return;
    }
    if (_trackmoorSourceItem)
        _trackmoorSourceItem->refresh();
}

void AppController::postConfigurationLoaded()
{
    if (_configurationLoaded)
        return;
    _configurationLoaded = true;
    zv::NotificationCenter::defaultCenter().post(ZVConfigurationLoadedNotification, this);
}

// --- quitting -------------------------------------------------------------------------------

AppController::TerminateReply AppController::applicationShouldTerminate()
{
    if (ZVDownloadController::sharedInstance().isDownloading()) {
        zv::Alert alert;
        alert.setStyle(zv::Alert::Informational);
        alert.setMessageText(tr("Downloads in progress. Quit anyway?"));
        alert.setInformativeText(
            tr("There are downloads still in progress which will be lost if you quit."));
        const int cancel = alert.addButton(tr("Cancel"));
        alert.addButton(tr("Quit anyway"));
        if (alert.runModal(_mainWindow) == cancel)
            return TerminateCancel;
    }

    if (!_store->hasManagedObjectContext())
        return TerminateNow;
    zv::ManagedObjectContext *context = _store->managedObjectContext();
    if (!context)
        return TerminateNow;

    // An edit still open in a field is committed by taking the focus from it.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();

    zv::Error error;
    bool saved = true;
    if (zv::PersistentStoreCoordinatorPtr coordinator = _store->persistentStoreCoordinator()) {
        coordinator->lock();
        if (context->hasChanges())
            saved = context->save(&error);
        coordinator->unlock();
    }
    if (saved)
        return TerminateNow;

    // The questions are asked with the coordinator unlocked, so that background savers are
    // not held up behind a modal window.
    if (presentError(error))
        return TerminateCancel;
    zv::Alert question;
    question.setStyle(zv::Alert::Warning);
    question.setMessageText(tr("Could not save changes while quitting. Quit anyway?"));
    const int quit = question.addButton(tr("Quit anyway"));
    question.addButton(tr("Cancel"));
    return question.runModal(_mainWindow) == quit ? TerminateNow : TerminateCancel;
}

void AppController::applicationWillTerminate()
{
    if (_willTerminateDone)
        return;
    _willTerminateDone = true;
    saveSourceListSelection();
    ZVPlayerHistory::sharedInstance().save();
}

bool AppController::terminate(QObject *)
{
    if (_terminating)
        return true;
    if (applicationShouldTerminate() == TerminateCancel)
        return false;
    _terminating = true;
    applicationWillTerminate();
    if (_mainWindow) {
        _mainWindow->setAllowsClose(true);
        _mainWindow->hide();
    }
    QCoreApplication::exit(0);
    return true;
}

bool AppController::presentError(const zv::Error &error)
{
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(error.localizedDescription());
    alert.addButton(tr("OK"));
    alert.runModal(_mainWindow);
    return false;
}

// --- what later launches hand over ----------------------------------------------------------

void AppController::openURLs(const QStringList &urls)
{
    for (const QString &url : urls)
        qCInfo(lcApplication).noquote()
            << zv::classLogLine(kClassName, QStringLiteral("openURLs"), zv::loggableUrl(url));
    showMainWindow();
}

void AppController::openFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (QFileInfo(path).suffix().compare(QLatin1String("crate"), Qt::CaseInsensitive) == 0) {
            ZVCrateController::sharedInstance().importCrateFromFile(path);
            continue;
        }
        const QString type = UTIForRepresentedFile(path);
        if (type == QLatin1String("public.mp3") || type == QLatin1String("public.mpeg-4")) {
            ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
            tagger.addFileWithPath(path);
            if (const SourceItemPtr item = tagger.sourceItem())
                selectSourceListItem(item.get());
        }
    }
    showMainWindow();
}

void AppController::notificationClicked(const QVariantMap &userInfo)
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        showMainWindow();
    if (userInfo.value(QStringLiteral("Type")).toString() == QLatin1String("Download finished"))
        ZVDownloadController::sharedInstance().showDownloadedItemWithIdentifier(
            userInfo.value(QStringLiteral("Identifier")).toLongLong());
}

void AppController::playbackDidStart()
{
    SourceItem *item = selectedSourceListItem();
    ZVController *controller = item ? item->controller() : nullptr;
    const ZVTrackPtr track = ZVPlayer::sharedInstance().currentTrack();
    if (controller && track && controller->containsItem(track))
        controller->showDetailsOfCurrentPlayingTrack(this);
}

// --- source list and content ----------------------------------------------------------------

SourceItem *AppController::selectedSourceListItem() const
{
    return _sourceListView ? _sourceListView->selectedItem() : nullptr;
}

QList<SourceItemPtr> AppController::allSourceListItems() const
{
    QList<SourceItemPtr> items;
    if (!_sourceListController)
        return items;
    for (const QModelIndex &index : _sourceListController->allIndexes()) {
        if (SourceItemPtr item = _sourceListController->sharedItemForIndex(index))
            items.append(item);
    }
    return items;
}

void AppController::selectSourceListItem(SourceItem *item)
{
    if (!item || !_sourceListController)
        return;
    const QModelIndex index = _sourceListController->indexForItem(item);
    if (index.isValid())
        _sourceListView->setCurrentIndex(index);
}

void AppController::sourceListSelectionDidChange()
{
    const QModelIndexList selected = _sourceListView->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return;
    const SourceItemPtr item = _sourceListController->sharedItemForIndex(selected.first());
    if (!item)
        return;
    if (ZVController *controller = item->controller()) {
        QWidget *view = nullptr;
        if (auto *provider = dynamic_cast<SourceListContentProvider *>(controller))
            view = provider->viewForItem(item.get());
        if (!view)
            view = controller->view();
        changeCurrentViewToView(view);
        setBottomRightAccessoryView(controller->accessoryView());
        controller->setReturnSourceItem(_currentSourceItem.lock());
        controller->makeActive();
    }
    _currentSourceItem = item;
}

void AppController::changeCurrentViewToView(QWidget *view)
{
    if (!view || view == _currentView || !_mainView)
        return;
    QLayout *layout = _mainView->layout();
    if (_currentView) {
        // The screen belongs to its controller; it leaves the window.
        layout->removeWidget(_currentView);
        _currentView->hide();
        _currentView->setParent(nullptr);
    }
    view->setParent(_mainView);
    layout->addWidget(view);
    view->show();
    view->setFocus();
    _currentView = view;
}

void AppController::setBottomRightAccessoryView(QWidget *view)
{
    if (view == _bottomRightAccessoryView || !_contentView)
        return;
    QBoxLayout *layout = qobject_cast<QBoxLayout *>(_contentView->layout());
    if (_bottomRightAccessoryView) {
        if (layout)
            layout->removeWidget(_bottomRightAccessoryView);
        _bottomRightAccessoryView->hide();
        _bottomRightAccessoryView->setParent(nullptr);
    }
    _bottomRightAccessoryView = view;
    if (view && layout) {
        view->setParent(_contentView);
        layout->addWidget(view, 0, Qt::AlignVCenter | Qt::AlignRight);
        layout->setContentsMargins(layout->contentsMargins().left(), 0, kAccessoryRightMargin, 0);
        view->show();
    }
}

// --- bottom bar -----------------------------------------------------------------------------

QLabel *AppController::summaryLabel() const
{
    return _summary ? _summary->summaryLabel() : nullptr;
}

void AppController::bindSummaryLabelToObject(QObject *object, const QString &keyPath)
{
    if (_summary)
        _summary->bindSummaryLabelToObject(object, keyPath);
}

void AppController::unbindSummaryLabel()
{
    if (_summary)
        _summary->unbindSummaryLabel();
}

void AppController::displayError(const zv::Error &error)
{
    if (_summary)
        _summary->displayError(error);
}

// --- store ----------------------------------------------------------------------------------

zv::ManagedObjectContext *AppController::managedObjectContext()
{
    return _store->managedObjectContext();
}

QString AppController::applicationSupportFolder()
{
    return _store->applicationSupportFolder();
}

zv::OperationQueue &AppController::sharedOperationQueue()
{
    if (!_sharedOperationQueue)
        _sharedOperationQueue = std::make_unique<zv::OperationQueue>();
    return *_sharedOperationQueue;
}

// --- responder ------------------------------------------------------------------------------

bool AppController::respondsToAction(const QString &action) const
{
    return action == kTerminateAction || action == kShowMainWindowAction
           || action == kShowWelcomeTabAction;
}

bool AppController::performAction(const QString &action, QObject *sender)
{
    if (action == kTerminateAction) {
        terminate(sender);
        return true;
    }
    if (action == kShowMainWindowAction) {
        showMainWindow(sender);
        return true;
    }
    if (action == kShowWelcomeTabAction) {
        showWelcomeTab(sender);
        return true;
    }
    return false;
}
