#include "AppController.h"

#include "ApplicationLogging.h"
#include "ZVAboutWindowController.h"
#include "ZVColumnsMenu.h"
#include "ZVLicenseWindowController.h"
#include "ZVMailingListController.h"
#include "ZVMainMenu.h"
#include "ZVMainWindow.h"
#include "ZVGlobalHotKeyTable.h"
#include "ZVPreferencesController.h"
#include "ZVScriptCommands.h"
#include "ZVServicesProvider.h"
#include "ZVSoftwareUpdater.h"
#include "ZVUtilitiesSourceGroup.h"
#include "ZVWebViews.h"
#include "ZVWindowBars.h"
#include "ZVWindowTitleBar.h"

#include "SourceListAnimator.h"
#include "SourceListContentProvider.h"
#include "SourceListModel.h"
#include "SourceListView.h"
#include "UnviewedTransformer.h"
#include "ZVBottomBarSummary.h"
#include "ZVController.h"
#include "ZVMigration.h"
#include "ZVPasteboardTypes.h"
#include "ZVStoreStack.h"

#include "ImageNamed.h"
#include "KitResources.h"
#include "ZVKeyValue.h"
#include "ZVServices.h"
#include "ZVSearchControlView.h"
#include "ZVValueTransformers.h"
#include "ZVView.h"

#include "ZVArtworkTaggerController.h"
#include "ZVArtistController.h"
#include "ZVBrowserController.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVCrateController.h"
#include "ZVCrateEnvironment.h"
#include "ZVCrateUtils.h"
#include "ZVCrateUtilsService.h"
#include "ZVDownloadController.h"
#include "ZVOfInterestController.h"
#include "ZVOfInterestFlagTransformer.h"
#include "ZVOfInterestManagerController.h"
#include "ZVOfInterestPlayedTransformer.h"
#include "ZVOfInterestTransformer.h"
#include "ZVPathToIconTransformer.h"
#include "ZVPathToPathTransformer.h"
#include "ZVPlayedTransformer.h"
#include "ZVPlayer.h"
#include "ZVPlayerController.h"
#include "ZVPlayerHistory.h"
#include "ZVPlayerNotifications.h"
#include "ZVPlaylist.h"
#include "ZVTrackmoorSourceGroupItem.h"
#include "ZVURLAdditions.h"
#include "StartupDeferral.h"
#include "ZVWorkspace.h"

#include "ZVConfigurationAccessor.h"
#include "ZVGenre.h"
#include "ZVStringAdditions.h"
#include "ZVTrack.h"

#include "ZVChart.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"

#include "desktop/DesktopNotifier.h"
#include "desktop/GlobalHotKeys.h"
#include "desktop/SingleInstance.h"
#include "foundation/BundleInfo.h"
#include "foundation/Logging.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"
#include "objectstore/UndoManager.h"
#include "ui/Alert.h"
#include "ui/ValueTransformer.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QUndoStack>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <utility>

const QString ZVConfigurationLoadedNotification
    = QStringLiteral("ZVConfigurationLoadedNotification");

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

const QString kPlayAction = QStringLiteral("play:");
const QString kCloseTabAction = QStringLiteral("closeTab:");
const QString kCheckForUpdatesAction = QStringLiteral("checkForUpdates:");
const QString kFollowCurrentTrack = QStringLiteral("playerMakeSelectionFollowCurrentTrack");

// How long quitting waits for the tagger's cover writes (a stuck file system must not keep
// the application from ending).
constexpr std::chrono::seconds kTaggerWritesLimit{60};
constexpr int kAccessoryRightMargin = 23;
constexpr int kSearchFieldWidth = 200;

AppController *s_sharedInstance = nullptr;

zv::UserDefaults &defaults();

using ActionHandler = std::function<void(AppController &, QObject *sender)>;

const QHash<QString, ActionHandler> &actionTable()
{
    static const QHash<QString, ActionHandler> table = [] {
        QHash<QString, ActionHandler> t;
        t.insert(QStringLiteral("play:"),
                 [](AppController &, QObject *sender) { ZVServices::playbackClicked(sender); });
        using PlayerAction = void (ZVPlayerController::*)(QObject *);
        const struct
        {
            const char *action;
            PlayerAction method;
        } player[] = {{"next:", &ZVPlayerController::forwardClicked},
                      {"previous:", &ZVPlayerController::backwardsClicked},
                      {"playPrevious:", &ZVPlayerController::playPrevious},
                      {"playNextRelease:", &ZVPlayerController::playNextRelease},
                      {"scanForward:", &ZVPlayerController::scanForward},
                      {"scanBackward:", &ZVPlayerController::scanBackward},
                      {"volumeUp:", &ZVPlayerController::volumeUp},
                      {"volumeDown:", &ZVPlayerController::volumeDown}};
        for (const auto &entry : player) {
            const PlayerAction method = entry.method;
            t.insert(QString::fromLatin1(entry.action), [method](AppController &, QObject *sender) {
                (ZVPlayerController::sharedInstance().*method)(sender);
            });
        }
        t.insert(QStringLiteral("showPlaylist:"), [](AppController &, QObject *sender) {
            ZVPlayerController::sharedInstance().showPlaylist(sender);
        });
        t.insert(QStringLiteral("addCrate:"), [](AppController &, QObject *sender) {
            ZVCrateController::sharedInstance().addCrate(sender);
        });
        t.insert(QStringLiteral("importCrate:"), [](AppController &, QObject *sender) {
            ZVCrateController::sharedInstance().importCrate(sender);
        });
        t.insert(QStringLiteral("addCurrentPlayingTrackToDefaultCrate:"),
                 [](AppController &c, QObject *) {
                     if (const ZVTrackPtr track = c.currentTrack())
                         ZVCrateUtils::addItemToDefaultCrate(track, true);
                 });
        t.insert(QStringLiteral("showDetailsOfCurrentPlayingTrack:"),
                 [](AppController &c, QObject *) { c.showDetailsOfCurrentPlayingTrackAction(); });
        t.insert(QStringLiteral("showOfInterestManager:"), [](AppController &, QObject *sender) {
            ZVOfInterestController::sharedInstance().showManager(sender);
        });
        t.insert(QStringLiteral("resetOfInterestLastUpdateTime:"),
                 [](AppController &, QObject *sender) {
                     ZVOfInterestController::sharedInstance().resetLastUpdateTime(sender);
                 });
        t.insert(QStringLiteral("updateOfInterest:"), [](AppController &, QObject *sender) {
            ZVOfInterestController::sharedInstance().update(sender);
        });
        t.insert(QStringLiteral("search:"),
                 [](AppController &c, QObject *sender) { c.searchAction(sender); });
        t.insert(QStringLiteral("visitTrackmoor:"), [](AppController &, QObject *) {
            ZVWorkspace::openURL(QUrl(defaults().stringForKey(QStringLiteral("defaultUrl"))));
        });
        t.insert(QStringLiteral("closeWindow:"),
                 [](AppController &c, QObject *) { c.closeWindowAction(); });
        t.insert(QStringLiteral("closeTab:"), [](AppController &, QObject *) {
            ZVBrowserController::sharedInstance().closeVisibleTab();
        });
        t.insert(QStringLiteral("showMainWindow:"),
                 [](AppController &c, QObject *sender) { c.showMainWindow(sender); });
        t.insert(QStringLiteral("toggleHideState:"),
                 [](AppController &c, QObject *) { c.toggleHideStateAction(); });
        t.insert(QStringLiteral("showWelcomeTab:"),
                 [](AppController &c, QObject *sender) { c.showWelcomeTab(sender); });
        t.insert(QStringLiteral("showPreferences:"), [](AppController &, QObject *) {
            ZVPreferencesController::sharedInstance().showWindow();
        });
        t.insert(QStringLiteral("showAboutWindow:"), [](AppController &, QObject *) {
            ZVAboutWindowController::sharedInstance().showWindow();
        });
        t.insert(QStringLiteral("checkForUpdates:"),
                 [](AppController &c, QObject *) { c.checkForUpdates(); });
        t.insert(QStringLiteral("saveAction:"),
                 [](AppController &c, QObject *) { c.saveAction(); });
        t.insert(QStringLiteral("undo:"), [](AppController &c, QObject *) { c.undoAction(true); });
        t.insert(QStringLiteral("redo:"), [](AppController &c, QObject *) { c.undoAction(false); });
        t.insert(QStringLiteral("terminate:"),
                 [](AppController &c, QObject *sender) { c.terminate(sender); });
        return t;
    }();
    return table;
}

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
    ZVOfInterestFlagTransformer::registerOnce();
    registerTransformer<ZVOfInterestTransformer>("ZVOfInterestTransformer");
    registerTransformer<UnviewedTransformer>("UnviewedTransformer");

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
    ZVServices::setPlayer(&ZVPlayerController::sharedInstance());
    ZVServices::setBrowser(&ZVBrowserController::sharedInstance());
    // The lists and the player reach the crates the same way.
    ZVServices::setCrates(new ZVCrateUtilsService(this));

    // The item rules ask the crates and the player through this controller.
    ZVItemState::install(this);

    _notifier = new zv::DesktopNotifier(this);
    // The crates work on the main context and post their notices and alerts here.
    ZVCrateEnvironment crates;
    crates.mainContext = [this] { return managedObjectContext(); };
    crates.sharedOperationQueue = [this] { return &sharedOperationQueue(); };
    crates.mainWindow = [this]() -> QWidget * { return mainWindow(); };
    crates.notifier = [this] { return _notifier.data(); };
    crates.sourceListModel = [this]() -> SourceListModel * { return sourceListController(); };
    crates.sourceListView = [this]() -> SourceListView * { return sourceListView(); };
    crates.ofInterestMenuNeedsUpdate = [](QMenu *menu) {
        ZVOfInterestController::sharedInstance().menuNeedsUpdate(menu);
    };
    crates.showEchofindForTrack = [](const ZVTrackPtr &track) {
        ZVBrowserController::sharedInstance().showEchofindForTrack(track, true);
    };
    crates.showPreferences = [](const QString &pane) {
        ZVPreferencesController::sharedInstance().showWindowWithItem(pane);
    };
    // The store opens off the main thread; the crates take their context once it is open.
    _store->openInBackground();
    crates.whenContextReady = [this](QObject *receiver, std::function<void()> fn) {
        _store->whenOpen(receiver, std::move(fn));
    };
    ZVCrateEnvironment::install(std::move(crates));
    // The tagger's "Show settings" opens the Tagging pane.
    ZVArtworkTaggerController::setSettingsOpener([] {
        ZVPreferencesController::sharedInstance().showWindowWithItem(ZVTaggingToolbarItemIdentifier);
    });
    // The downloads' settings action opens the pane it names.
    ZVDownloadController::setShowSettingsHandler([](const QString &pane) {
        ZVPreferencesController::sharedInstance().showWindowWithItem(pane);
    });
    connect(_notifier, &zv::DesktopNotifier::clicked, this,
            [this](quint32, const QVariantMap &userInfo) { notificationClicked(userInfo); });

    // The playlist announces its tracks here.
    ZVPlayerController::sharedInstance().playlist().setNotifier(_notifier);
}

AppController::~AppController()
{
    if (ZVItemState::sources() == this)
        ZVItemState::install(nullptr);
    ZVCrateEnvironment::install({});
    ZVArtworkTaggerController::setSettingsOpener({});
    ZVDownloadController::setShowSettingsHandler({});
    // The downloads controller lives on; it stops reading this controller's store.
    ZVDownloadController::setStoreStack(nullptr);
    zv::GlobalHotKeys::shared().unregisterAll();
    delete _trayIcon;
    delete _dockMenu;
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
    if (_ofInterestServicesInstalled) {
        // The of-interest section outlives this controller; its store goes with it.
        ZVOfInterestController::sharedInstance().setStoreStack(nullptr);
        ZVOfInterestManagerController::setStoreStack(nullptr);
    }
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
    buildMenus();
    _playbackObserver = zv::NotificationCenter::defaultCenter().addObserver(
        playbackDidStartNotification, nullptr, this,
        [this](const zv::Notification &) { playbackDidStart(); });

    _sourceListView->registerForDraggedTypes({ZVItemPboardType, QStringLiteral("text/uri-list")});
    _softwareUpdater->setWindow(_mainWindow);
    loadGlobalHotKeys();
}

void AppController::buildMenus()
{
    _mainMenu = new ZVMainMenu(_mainWindow->menuBar(), this);
    // The dock menu of other desktops: the tray icon's menu, where there is a tray.
    _dockMenu = new QMenu;
    _dockMenu->setObjectName(QStringLiteral("dockMenu"));
    connect(_dockMenu, &QMenu::aboutToShow, this, [this] { updateDockMenu(); });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        _trayIcon = new QSystemTrayIcon(_mainWindow->windowIcon());
        _trayIcon->setToolTip(QStringLiteral("Zarvel"));
        _trayIcon->setContextMenu(_dockMenu);
        connect(_trayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger)
                        toggleHideStateAction();
                });
        _trayIcon->show();
    }
}

void AppController::buildMainWindow()
{
    _mainWindow = new ZVMainWindow;
    zvInitWindowResources();
    _mainWindow->setWindowIcon(
        QIcon(QPixmap::fromImage(zvImageNamed(QStringLiteral("zarvel_32")))));
    _sourceListView = _mainWindow->sourceListView();
    _sourceListController = _sourceListView->controller();
    _mainSplitView = _mainWindow->mainSplitView();
    _mainView = _mainWindow->mainView();
    _contentView = _mainWindow->bottomBar();
    _summary = new ZVBottomBarSummary(_mainWindow->summaryLabel(), this);

    _mainWindow->setSpaceBarAction([](QObject *sender) { ZVServices::playbackClicked(sender); });
    ZVPlayerController &player = ZVPlayerController::sharedInstance();
    _searchControlView = new ZVSearchControlView;
    _searchControlView->resize(kSearchFieldWidth, ZVWindowTitleBar::kHeight);
    auto *searchLayout = new QHBoxLayout(_searchControlView);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    _searchField = new QLineEdit(_searchControlView);
    _searchField->setObjectName(QStringLiteral("searchField"));
    _searchField->setPlaceholderText(tr("Search Trackmoor"));
    zvEnableClearButtonOnFirstUse(_searchField);
    _searchField->setStyleSheet(QStringLiteral(
        "QLineEdit { background: #1c1c1c; color: #e0e0e0; border: 1px solid #0c0c0c;"
        " border-radius: 10px; padding: 2px 8px; selection-background-color: #4a6da8; }"));
    searchLayout->addWidget(_searchField, 0, Qt::AlignVCenter);
    connect(_searchField, &QLineEdit::returnPressed, this, [this] { searchAction(_searchField); });
    _mainWindow->setTitleBarViews(player.playerControlView(), player.playerContainerView(),
                                  _searchControlView);
}

void AppController::installOfInterestServices()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        ZVOfInterestController::Services services;
        services.enqueue = [](const zv::OperationPtr &robot) {
            if (AppController *app = AppController::sharedInstance())
                app->sharedOperationQueue().addOperation(robot);
        };
        ZVOfInterestController::installServices(std::move(services));
    }
    ZVOfInterestController::sharedInstance().setStoreStack(_store.get());
    ZVOfInterestManagerController::setStoreStack(_store.get());
    _ofInterestServicesInstalled = true;
    // The lists' of-interest menus and the artist page's follow button reach the section.
    ZVServices::setOfInterest(&ZVOfInterestController::sharedInstance());
}

void AppController::buildSourceList()
{
    _sourceListItems.clear();
    _sourceListItems.reserve(5);
    _trackmoorSourceItem = std::make_shared<ZVTrackmoorSourceGroupItem>();
    _sourceListItems.append(_trackmoorSourceItem);
    installOfInterestServices();
    ZVOfInterestController::sharedInstance().addItems(_sourceListItems);
    ZVDownloadController::setStoreStack(_store.get());
    // Its notices go through the application's notifier, whose clicks come back here.
    ZVDownloadController::sharedInstance().setNotifier(_notifier);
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
            ZV_LOG_CLASS(lcApplication, kClassName,
                         QStringLiteral("applicationWillFinishLaunching"),
                         QStringLiteral("licence declined"));
            return false;
        }
        defaults().setBool(true, kUserHasAgreedLicense);
    }

    const QString feed = defaults().stringForKey(
        defaults().boolForKey(kShowBetaUpdates) ? kBetaUpdateFeedURL : kUpdateFeedURL);
    _softwareUpdater->setFeedURL(QUrl(feed));
    if (defaults().boolForKey(ZVSoftwareUpdater::kCheckAtLaunchKey))
        _softwareUpdater->checkForUpdates(false);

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

    ZVPlayerController::sharedInstance().playlist().load();
    const qint64 startupCount = defaults().integerForKey(kStartupCount);
    showMainWindow();
    if (startupCount > 2 && !defaults().boolForKey(kHasSeenMailingList))
        showListSubscribeDialog();
    defaults().setInteger(startupCount + 1, kStartupCount);
    // The version text, compared component by component at the next start.
    defaults().setString(zv::BundleInfo::shortVersionString(), kLastRunVersion);
    ZVOfInterestController::sharedInstance().applicationFinishedLaunching();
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
    if (ZVWebViews *web = ZVWebViews::shared())
        ZVBrowserController::sharedInstance().showViewFromController(
            web->createWelcomeController(), QStringLiteral("Welcome"), QImage(), true);
    defaults().setBool(true, kHasRunBefore);
}

void AppController::showListSubscribeDialog()
{
    // Asked once only, whatever the answer or the request's fate.
    defaults().setBool(true, kHasSeenMailingList);
    ZVMailingListController::show(_mainWindow);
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
    else if (!ZVCrateEnvironment::contextIsReady())
        // A crate's row comes once the store is open; unless another row is chosen first.
        ZVCrateEnvironment::whenReady(this, [this] {
            if (!selectedSourceListItem())
                loadSourceListSelection();
        });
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
    // Hidden while it had the focus and shown again before the window system reported the focus
    // gone, the window is still the focus window: the focus that comes back changes nothing, so
    // no activation would follow and the window, shown, would stay inactive. It is made the
    // active window here instead.
    if (QWindow *handle = _mainWindow->windowHandle();
        handle && QGuiApplication::focusWindow() == handle
        && QApplication::activeWindow() != _mainWindow)
        QApplication::setActiveWindow(_mainWindow);
    Q_EMIT mainWindowBroughtForward();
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
    std::stable_sort(genres.begin(), genres.end(), [](const ZVGenrePtr &a, const ZVGenrePtr &b) {
        return a->name() < b->name();
    });

    if (const auto previous = ZVCatalogueSourceItem::storedGenres()) {
        for (const ZVGenrePtr &genre : std::as_const(genres)) {
            const auto old
                = std::find_if(previous->begin(), previous->end(),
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
    // After the browser has reopened the saved tabs: a held link comes forward last.
    const QList<std::function<void()>> held = std::exchange(_workAfterConfiguration, {});
    for (const std::function<void()> &work : held)
        work();
}

void AppController::afterConfigurationLoaded(std::function<void()> work)
{
    AppController *controller = sharedInstance();
    if (!controller || controller->_configurationLoaded)
        work();
    else
        controller->_workAfterConfiguration.append(std::move(work));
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

    // The covers the tagger already shows reach their files before the application ends.
    if (ZVArtworkTaggerController *tagger = ZVArtworkTaggerController::existingInstance())
        tagger->finishPendingWrites(_mainWindow, kTaggerWritesLimit);

    if (!_store->hasManagedObjectContext())
        return TerminateNow;
    zv::ManagedObjectContext *context = _store->managedObjectContext();
    if (!context)
        return TerminateNow;

    // An edit still open in a field is committed by taking the focus from it.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();

    zv::Error error;
    if (_store->saveMainContext(&error))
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
    ZVBrowserController::sharedInstance().saveSession();
    ZVPlayerHistory::sharedInstance().save();
    ZVPlayerController::sharedInstance().playlist().save();
    ZVOfInterestController::sharedInstance().applicationWillTerminate();
    // A quit that did not ask first (a signal, the session's end): the tagger's writes still
    // end before the queues are cancelled.
    if (ZVArtworkTaggerController *tagger = ZVArtworkTaggerController::existingInstance())
        tagger->savingQueue().waitUntilAllOperationsAreFinished(kTaggerWritesLimit);
    // Settings are written in the background: on disk now, before the session's end can cut
    // the process short.
    defaults().synchronize();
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

void AppController::serveInstance(zv::SingleInstance &instance)
{
    connect(&instance, &zv::SingleInstance::urlsReceived, this, &AppController::openURLs);
    connect(&instance, &zv::SingleInstance::filesReceived, this, &AppController::openFiles);
    connect(&instance, &zv::SingleInstance::activationRequested, this,
            [this] { applicationShouldHandleReopen(false); });
    instance.setServiceHandler(&ZVServicesProvider::check);
    connect(&instance, &zv::SingleInstance::searchRequested, this, &ZVServicesProvider::search);
    connect(&instance, &zv::SingleInstance::serviceURLRequested, this,
            &ZVServicesProvider::openURL);
    instance.setCommandHandler(&ZVScriptCommands::run);
}

void AppController::openURLs(const QStringList &urls)
{
    for (const QString &url : urls) {
        qCInfo(lcApplication).noquote()
            << zv::classLogLine(kClassName, QStringLiteral("openURLs"), zv::loggableUrl(url));
        openURL(url);
    }
}

void AppController::openURL(const QString &text)
{
    ZVScriptCommands::handleURL(text);
}

void AppController::openFiles(const QStringList &paths)
{
    QStringList crates;
    for (const QString &path : paths) {
        const QString suffix = QFileInfo(path).suffix();
        if (suffix.compare(QLatin1String("eml"), Qt::CaseInsensitive) == 0) {
            if (ZVWebViews *web = ZVWebViews::shared()) {
                web->openMailViewerController(path, [](ZVController *viewer, const QString &title) {
                    ZVBrowserController::sharedInstance().showViewFromController(
                        viewer, title, zvImageNamed(QStringLiteral("browser_mail")), true);
                });
            }
            continue;
        }
        if (suffix.compare(QLatin1String("crate"), Qt::CaseInsensitive) == 0) {
            crates.append(path);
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
    // Crate files opened together are imported each in turn.
    if (!crates.isEmpty())
        ZVCrateController::sharedInstance().importCrateFromFiles(crates);
    showMainWindow();
}

void AppController::notificationClicked(const QVariantMap &userInfo)
{
    if (!userInfo.contains(QStringLiteral("Type")))
        return;
    if (!isApplicationActive())
        showMainWindow();
    const QString type = userInfo.value(QStringLiteral("Type")).toString();
    if (type == QLatin1String("Currently playing track")) {
        showPlayingTrackInBrowser();
    } else if (type == QLatin1String("Download finished"))
        ZVDownloadController::sharedInstance().showDownloadedItemWithIdentifier(
            userInfo.value(QStringLiteral("Identifier")).toLongLong());
}

void AppController::playbackDidStart()
{
    // Only while the user is elsewhere, and only when asked for.
    if (isApplicationActive() || !defaults().boolForKey(kFollowCurrentTrack))
        return;
    SourceItem *item = selectedSourceListItem();
    ZVController *controller = item ? item->controller() : nullptr;
    const ZVTrackPtr track = currentTrack();
    if (!controller || !track)
        return;
    if (controller->containsItem(track)
        || (track->releaseInfo() && controller->containsItem(track->releaseInfo()))
        || (track->chart() && controller->containsItem(track->chart())))
        controller->showDetailsOfCurrentPlayingTrack(this);
}

bool AppController::isApplicationActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive
           && QApplication::activeWindow() != nullptr;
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
    return actionTable().contains(action);
}

bool AppController::performAction(const QString &action, QObject *sender)
{
    const auto handler = actionTable().constFind(action);
    if (handler == actionTable().constEnd())
        return false;
    (*handler)(*this, sender);
    return true;
}

bool AppController::validateAction(const QString &action, QObject *item)
{
    if (action == kPlayAction) {
        if (auto *menuItem = qobject_cast<QAction *>(item))
            menuItem->setText(playMenuTitle(playerIsPlaying()));
        return true;
    }
    if (action == kCloseTabAction) {
        ZVBrowserController &browser = ZVBrowserController::sharedInstance();
        // A browser never built is not on screen (and has no tabs).
        return _currentView && _currentView == static_cast<QWidget *>(browser.viewIfLoaded())
               && browser.canCloseTab();
    }
    if (action == QLatin1String("undo:") || action == QLatin1String("redo:")) {
        const bool undo = action == QLatin1String("undo:");
        if (QUndoStack *writes = taggerUndoStackOnScreen())
            return undo ? writes->canUndo() : writes->canRedo();
        zv::UndoManager *edits = undoManager();
        return edits && (undo ? edits->canUndo() : edits->canRedo());
    }
    if (action == kCheckForUpdatesAction) {
        if (auto *menuItem = qobject_cast<QAction *>(item))
            menuItem->setVisible(true);
        return true;
    }
    return true;
}

void AppController::menuNeedsUpdate(QMenu *menu)
{
    if (!menu || !_mainWindow)
        return;
    // Item tables fill the Columns menu themselves.
    QWidget *focus = _mainWindow->focusWidget();
    const bool table = ZVColumnsMenu::isItemTable(focus);
    // Menus are told apart by object name (ZVMainMenu), never by their translated titles.
    if (menu->objectName() == QLatin1String("columnsMenu")) {
        ZVColumnsMenu::fill(focus, menu);
        return;
    }
    if (menu->objectName() == QLatin1String("viewMenu")) {
        for (QAction *item : menu->actions()) {
            if (item->menu() && item->menu()->objectName() == QLatin1String("columnsMenu"))
                item->setEnabled(table && _mainWindow->isActiveWindow());
        }
    }
}

// --- menu actions ---------------------------------------------------------------------------

void AppController::searchAction(QObject *sender)
{
    QString text;
    if (auto *field = qobject_cast<QLineEdit *>(sender))
        text = field->text();
    else if (sender)
        text = sender->property("stringValue").toString();
    text = text.trimmed();
    if (!text.isEmpty())
        ZVServices::searchForAllMatching(text);
}

bool AppController::hasTrayIcon() const
{
    return _trayIcon && _trayIcon->isVisible();
}

void AppController::closeWindowAction()
{
    if (QWidget *window = QApplication::activeWindow()) {
        // Without a tray icon a hidden main window could be reached by nothing: it goes to
        // the desktop's task bar instead.
        if (window == _mainWindow && !hasTrayIcon())
            window->showMinimized();
        else if (window == _mainWindow)
            window->hide();
        else
            window->close();
    }
}

void AppController::toggleHideStateAction()
{
    if (!_mainWindow)
        return;
    if (!_mainWindow->isVisible() || _mainWindow->isMinimized() || !isApplicationActive()) {
        showMainWindow();
        return;
    }
    // Hidden windows come back through the tray icon; without one they are minimised, so
    // that the desktop keeps them at hand.
    const bool tray = hasTrayIcon();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isWindow())
            continue;
        if (tray)
            window->hide();
        else if (window == _mainWindow || !window->isModal())
            window->showMinimized();
    }
}

void AppController::showDetailsOfCurrentPlayingTrackAction()
{
    if (!isApplicationActive())
        showMainWindow();
    showPlayingTrackInBrowser();
}

void AppController::showPlayingTrackInBrowser()
{
    // The release's tab, with the track's row selected once the release is there.
    const ZVTrackPtr track = currentTrack();
    if (track && track->releaseInfo())
        ZVBrowserController::sharedInstance().showRelease(track->releaseInfo(), track, true);
}

void AppController::checkForUpdates(QObject *)
{
    _softwareUpdater->checkForUpdates(true);
}

zv::UndoManager *AppController::undoManager()
{
    // Only once the store is open: Undo never opens it, and never waits for it.
    if (!_store->hasManagedObjectContext())
        return nullptr;
    zv::ManagedObjectContext *context = _store->managedObjectContext();
    return context ? context->undoManager() : nullptr;
}

QUndoStack *AppController::taggerUndoStackOnScreen() const
{
    ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
    return _currentView && _currentView == tagger.viewIfLoaded() ? tagger.undoStack() : nullptr;
}

void AppController::undoAction(bool undo)
{
    if (QUndoStack *writes = taggerUndoStackOnScreen()) {
        undo ? writes->undo() : writes->redo();
        return;
    }
    zv::UndoManager *edits = undoManager();
    if (!edits)
        return;
    undo ? edits->undo() : edits->redo();
    // Kept at once, as the edit it reverses was.
    saveAction();
}

void AppController::saveAction()
{
    _store->saveAction();
}

QString AppController::playMenuTitle(bool playing)
{
    // The text after the tab is drawn in the menu's shortcut column.
    return (playing ? tr("Stop") : tr("Play")) + QStringLiteral("\t") + tr("Space");
}

// --- dock menu ------------------------------------------------------------------------------

QAction *AppController::dockItemWithTag(QMenu *menu, int tag)
{
    for (QAction *item : menu ? menu->actions() : QList<QAction *>()) {
        if (item->data().toInt() == tag)
            return item;
    }
    return nullptr;
}

QMenu *AppController::applicationDockMenu()
{
    updateDockMenu();
    return _dockMenu;
}

void AppController::updateDockMenu()
{
    if (!_dockMenu)
        return;
    // The crate submenus belong to the dock menu, not to the items that show them.
    QList<QMenu *> submenus;
    for (QAction *item : _dockMenu->actions()) {
        if (item->menu())
            submenus.append(item->menu());
    }
    _dockMenu->clear();
    qDeleteAll(submenus);
    auto addItem = [this](const QString &title, int tag) {
        QAction *item = _dockMenu->addAction(title);
        item->setData(tag);
        return item;
    };
    if (const ZVTrackPtr track = currentTrack()) {
        QString performers
            = ZVPerformer::formatPerformers(track->performers(), QStringLiteral("Artist"));
        if (performers.isEmpty())
            performers
                = ZVPerformer::formatPerformers(track->performers(), QStringLiteral("Remixer"));
        addItem(QStringLiteral("  %1").arg(performers), kDockPerformersTag)->setEnabled(false);
        QAction *line
            = addItem(QStringLiteral("    %1").arg(track->presentationValue()), kDockTrackTag);
        connect(line, &QAction::triggered, this,
                [this] { showDetailsOfCurrentPlayingTrackAction(); });
        QAction *crate = addItem(tr("Add to Crate"), kDockAddToCrateTag);
        QString reason;
        if (ZVItemState::canPurchase(*track, &reason)) {
            // addCurrentPlayingTrackToCrate: the chosen crate takes the playing track.
            crate->setMenu(ZVCrateUtils::menuForItem(track, _dockMenu, [this](QAction *item) {
                if (const ZVTrackPtr playing = currentTrack())
                    ZVCrateUtils::addToCrate(ZVCrateUtils::crateOfMenuItem(item), playing);
            }));
        } else {
            crate->setEnabled(false);
            crate->setToolTip(reason);
        }
        QAction *play = addItem(playerIsPlaying() ? tr("Stop") : tr("Play"), kDockPlayTag);
        connect(play, &QAction::triggered, this,
                [this, play] { performAction(QStringLiteral("play:"), play); });
        _dockMenu->addSeparator();
    }
    connect(_dockMenu->addAction(tr("Show Zarvel")), &QAction::triggered, this,
            [this] { showMainWindow(); });
    connect(_dockMenu->addAction(tr("Quit Zarvel")), &QAction::triggered, this,
            [this] { terminate(this); });
}

void AppController::updateAddPlayingTrackToCrateMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->clear();
    const ZVTrackPtr track = currentTrack();
    QString reason;
    const bool purchasable = track && ZVItemState::canPurchase(*track, &reason);
    // addCurrentPlayingTrackToCrate: the chosen crate takes the track playing then.
    const auto add = [this](QAction *item) {
        if (const ZVTrackPtr playing = currentTrack())
            ZVCrateUtils::addToCrate(ZVCrateUtils::crateOfMenuItem(item), playing);
    };
    const std::optional<QList<QAction *>> items
        = purchasable ? ZVCrateUtils::menuItemsForItem(track, menu, add) : std::nullopt;
    if (items)
        menu->addActions(*items);
    menu->menuAction()->setEnabled(items && !items->isEmpty());
    menu->menuAction()->setToolTip(reason);
}

// --- hot keys -------------------------------------------------------------------------------

void AppController::loadGlobalHotKeys()
{
    for (const ZVGlobalHotKey &hotKey : kZVGlobalHotKeys) {
        const QString identifier = QString::fromLatin1(hotKey.identifier);
        const QVariant stored = defaults().objectForKey(identifier);
        if (stored.typeId() != QMetaType::QVariantMap)
            continue;
        const zv::KeyCombination combination = zv::KeyCombination::fromDictionary(stored.toMap());
        const QString action = QString::fromLatin1(hotKey.action);
        QPointer<AppController> self(this);
        zv::GlobalHotKeys::shared().registerHotKey(identifier, combination, [self, action] {
            if (self)
                self->performAction(action, nullptr);
        });
    }
}

// --- item state sources ---------------------------------------------------------------------

bool AppController::crateContainsItem(const ZVItem &item)
{
    zv::ManagedObjectContext *context = managedObjectContext();
    return context && ZVCrateUtils::crateContainsItem(item, *context);
}

bool AppController::hasItemAlreadyBeenPurchased(const ZVItem &item)
{
    zv::ManagedObjectContext *context = managedObjectContext();
    return context && ZVCrateUtils::hasItemAlreadyBeenPurchased(item, *context);
}

ZVTrackPtr AppController::currentTrack()
{
    return ZVPlayer::sharedInstance().currentTrack();
}

bool AppController::playerIsPlaying()
{
    return ZVPlayer::sharedInstance().isPlaying();
}

bool AppController::hasItemBeenPlayed(const ZVItem &item)
{
    // The history only reads the item: a pointer that owns nothing hands it over.
    const ZVObjectPtr borrowed(ZVObjectPtr(), const_cast<ZVItem *>(&item));
    return ZVPlayerHistory::sharedInstance().hasItemBeenPlayed(borrowed);
}
