// The application controller's own state: its class initialisation, its creation and wake-up
// (the main window, its menus and the source list), the source list's selection and the screen
// beside it, the bottom bar, the local store and what the item rules read through it.

#include "AppController.h"
#include "AppControllerSupport.h"

#include "AppEntryPoints.h"
#include "AppHotKeys.h"
#include "AppLaunch.h"
#include "AppServices.h"

#include "ApplicationLogging.h"
#include "ZVAboutWindowController.h"
#include "ZVColumnsMenu.h"
#include "ZVKeyboardNavigation.h"
#include "ZVLicenseWindowController.h"
#include "ZVMailingListController.h"
#include "ZVMainMenu.h"
#include "ZVMainWindow.h"
#include "ZVPreferencesController.h"
#include "ZVSoftwareUpdater.h"
#include "ZVUtilitiesSourceGroup.h"
#include "ZVWebViews.h"
#include "ZVWindowBars.h"
#include "ZVWindowTitleBar.h"

#include "SourceListAnimator.h"
#include "SourceListContentProvider.h"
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

#include "ZVArtworkTaggerController.h"
#include "ZVBrowserController.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVCrateController.h"
#include "ZVCrateUtils.h"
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
#include "StartupDeferral.h"

#include "ZVConfigurationAccessor.h"
#include "ZVTrack.h"

#include "desktop/DesktopNotifier.h"
#include "desktop/GlobalHotKeys.h"
#include "foundation/Logging.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/Alert.h"
#include "ui/ValueTransformer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Set in the constructor and cleared in the destructor, so it is null outside the controller's
// life. It does not own the object.
AppController *s_sharedInstance = nullptr;

template<class T>
void registerTransformer(const char *className)
{
    zv::ValueTransformer::setValueTransformer(std::make_shared<T>(),
                                              QString::fromLatin1(className));
}

} // namespace

// --- class initialisation -------------------------------------------------------------------

void AppController::initialize()
{
    static bool initialized = false;
    if (initialized)
        return;
    // Set before the work starts, so a call made from within one of the steps below returns at
    // once instead of registering everything a second time.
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
    // A failure to read the factory defaults is logged and start-up goes on, including the
    // migration below.
    if (!defaults().registerDefaultsFromResource(QStringLiteral(":/Defaults.plist"), &error))
        ZV_LOG_CLASS(lcApplication, kClassName, QStringLiteral("initialize"),
                     error.localizedDescription());

    // Runs after the registration, so the factory defaults are already in place when the stored
    // values are looked at.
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
    , _notifier(new zv::DesktopNotifier(this))
    , _services(*this, *this, *this, _notifier)
{
    // Only one controller may live at a time. Code that needs a fresh one, such as a test, has to
    // destroy the old one first.
    Q_ASSERT(!s_sharedInstance);
    // Set before the parts are made, so whatever their constructors run can already find the
    // controller through sharedInstance().
    s_sharedInstance = this;
    _entryPoints = std::make_unique<AppEntryPoints>(*this);
    _launch = std::make_unique<AppLaunch>(*this, *_softwareUpdater);
    _quitting = std::make_unique<AppQuitting>(*this, *_store);
    _tray = std::make_unique<AppTray>(*this);
    _hotKeys = std::make_unique<AppHotKeys>(*this);
    // The launch part's two signals are passed on as the controller's own, so listeners need to
    // know only the controller.
    connect(_launch.get(), &AppLaunch::listSubscribeDialogShown, this,
            &AppController::listSubscribeDialogShown);
    connect(_launch.get(), &AppLaunch::mainWindowBroughtForward, this,
            &AppController::mainWindowBroughtForward);
    _entryPoints->listenToNotifier(_notifier);
    _services.installServices();
    // The store opens off the main thread, and the crates it needs at start are written there
    // too; the subsystems take the main context once it is open (contextIsReady,
    // whenContextReady).
    _store->addOpeningStep(&ZVCrateController::prepareOpeningStore);
    // Comes after addOpeningStep(), as the crates' step has to be registered before the opening
    // that runs it begins. From here on the store may still be opening when other code asks for
    // it, which is what contextIsReady() tells.
    _store->openInBackground();
}

AppController::~AppController()
{
    // The parts go in the reverse order of their making, the services first: nothing reaches
    // this controller through them from here on.
    _services.uninstallServices();
    _hotKeys.reset();
    _tray.reset();
    _quitting.reset();
    _launch.reset();
    _entryPoints.reset();
    // A configuration or genre request may still be running. It is stopped here so that its answer
    // does not arrive at a half-destroyed controller.
    if (_bootstrapAccessor)
        _bootstrapAccessor->cancel();
    // The animator works on the source list view, so it has to go before the window that holds the
    // view.
    _sourceListAnimator.reset();
    // The screens belong to their controllers, which outlive the window.
    if (_currentView)
        _currentView->setParent(nullptr);
    // Deleting a widget deletes its children, so the accessory view is detached before the window
    // goes, just as the screen is.
    if (_bottomRightAccessoryView)
        _bottomRightAccessoryView->setParent(nullptr);
    // The window was made without a parent, so nothing else deletes it. If awakeFromNib() never
    // ran, the pointer is null and the delete does nothing.
    delete _mainWindow;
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
    // A second run would build another window and connect every signal twice, so later calls
    // return here.
    if (_awake)
        return;
    _awake = true;
    // The window comes first because the source list is filled through the view and model that
    // buildMainWindow() takes from it.
    buildMainWindow();
    buildSourceList();

    // Connected only after buildSourceList() has set the content and cleared the selection, so
    // filling the list does not switch screens.
    connect(_sourceListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AppController::sourceListSelectionDidChange);
    // The connection is kept in a member so that it can be cut on its own, as only the first
    // activation has work to do.
    _mainWindowKeyConnection = connect(_mainWindow, &ZVMainWindow::didBecomeKey, this,
                                       &AppController::mainWindowDidBecomeKey);
    // The close button asks to quit rather than closing the window directly, so the quit questions
    // are put and the user can still cancel.
    connect(_mainWindow, &ZVMainWindow::closeRequested, this, [this] { terminate(_mainWindow); });
    buildMenus();
    _entryPoints->observePlayback();

    _sourceListView->registerForDraggedTypes({ZVItemPboardType, QStringLiteral("text/uri-list")});
    // The updater was made in the constructor, before there was a window, and gets it only now.
    _softwareUpdater->setWindow(_mainWindow);
    loadGlobalHotKeys();
    startMediaPlayerService();
}

void AppController::buildMenus()
{
    _mainMenu = new ZVMainMenu(_mainWindow->menuBar(), this);
    ZVKeyboardNavigation::install(_mainWindow);
    // The dock menu of other desktops: the tray icon's menu, where there is a tray.
    _tray->build(_mainWindow->windowIcon());
}

void AppController::buildMainWindow()
{
    _mainWindow = new ZVMainWindow;
    zvInitWindowResources();
    _mainWindow->setWindowIcon(
        QIcon(QPixmap::fromImage(zvImageNamed(QStringLiteral("zarvel_32")))));
    // These members are QPointers to parts of the window. They turn null when the window is
    // deleted, and the null checks in the methods below depend on that.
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
    // The field has no label of its own, so the placeholder text also serves as the name a screen
    // reader speaks.
    _searchField->setAccessibleName(_searchField->placeholderText());
    zvEnableClearButtonOnFirstUse(_searchField);
    // The focus ring must not shift the text. The border grows from 1px to 2px while the padding
    // shrinks from 2px 8px to 1px 7px, so border and padding together stay at 3px vertically and
    // 9px horizontally. Change one of these values and its partner has to follow.
    _searchField->setStyleSheet(QStringLiteral(
        "QLineEdit { background: #1c1c1c; color: #e0e0e0; border: 1px solid #0c0c0c;"
        " border-radius: 10px; padding: 2px 8px; selection-background-color: #4a6da8; }"
        // The keyboard focus shows as a ring in the selection's blue.
        " QLineEdit:focus { border: 2px solid #4a8fe8; padding: 1px 7px; }"));
    searchLayout->addWidget(_searchField, 0, Qt::AlignVCenter);
    // The search runs on Return, not while the user types.
    connect(_searchField, &QLineEdit::returnPressed, this, [this] { searchAction(_searchField); });
    _mainWindow->setTitleBarViews(player.playerControlView(), player.playerContainerView(),
                                  _searchControlView);
}

void AppController::buildSourceList()
{
    // The appends below fix the order in which the groups are handed to the list model: the store
    // first, the utilities last. The reserved five is only a capacity hint, so a section may add
    // more items than that.
    _sourceListItems.clear();
    _sourceListItems.reserve(5);
    _trackmoorSourceItem = std::make_shared<ZVTrackmoorSourceGroupItem>();
    _sourceListItems.append(_trackmoorSourceItem);
    // Installed before the section controllers are asked for their items, so the services are
    // there when those controllers are first used here.
    _services.installSectionServices(*_store);
    ZVOfInterestController::sharedInstance().addItems(_sourceListItems);
    ZVDownloadController::sharedInstance().addItems(_sourceListItems);
    ZVCrateController::sharedInstance().addItems(_sourceListItems);
    _sourceListItems.append(std::make_shared<ZVUtilitiesSourceGroup>());

    _sourceListController->setContent(_sourceListItems);
    _sourceListView->clearSelection();
    expandSourceItems();
    // Made after expandSourceItems(), so the initial opening of the groups happens without the
    // animator.
    _sourceListAnimator = std::make_unique<SourceListAnimator>(_sourceListView);
}

void AppController::expandSourceItems()
{
    // A row whose item says it is not expandable cannot be toggled by the user and would stay shut
    // unless opened here. Rows the user can toggle keep their state.
    for (const QModelIndex &index : _sourceListController->allIndexes()) {
        SourceItem *item = _sourceListController->itemForIndex(index);
        if (item && !item->isExpandable())
            _sourceListView->expand(index);
    }
}

// --- source list and content ----------------------------------------------------------------

SourceItem *AppController::selectedSourceListItem() const
{
    // Null before the window is built and after it is gone, as well as when the view reports no
    // selected item.
    return _sourceListView ? _sourceListView->selectedItem() : nullptr;
}

QList<SourceItemPtr> AppController::allSourceListItems() const
{
    // Rows without an item are skipped. The list holds shared pointers, so its items stay alive
    // even if the tree changes while a caller walks it.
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
    // Moving the current index changes the selection, and sourceListSelectionDidChange() then
    // brings up the item's screen. An item that is not in the tree has no valid index, and the
    // selection stays as it was.
    if (index.isValid())
        _sourceListView->setCurrentIndex(index);
}

void AppController::sourceListSelectionDidChange()
{
    // With no row or several rows selected there is no single screen to show, so the present one
    // stays, and so does the remembered item.
    const QModelIndexList selected = _sourceListView->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return;
    // The shared pointer keeps the item alive to the end of the method, even if the controller's
    // calls below change the tree.
    const SourceItemPtr item = _sourceListController->sharedItemForIndex(selected.first());
    if (!item)
        return;
    // Moving through the source list by keyboard keeps the focus there: the screen shown
    // takes it only when the row was chosen otherwise.
    const bool keyboardInList = _sourceListView->hasKeyboardFocus();
    // An item without a controller leaves the present screen up, but it still becomes the current
    // item at the end.
    if (ZVController *controller = item->controller()) {
        QWidget *view = nullptr;
        // One controller can serve several items, with a different view for each. When it is no
        // such provider, or has no view for this item, its general view is used.
        if (auto *provider = dynamic_cast<SourceListContentProvider *>(controller))
            view = provider->viewForItem(item.get());
        if (!view)
            view = controller->view();
        changeCurrentViewToView(view);
        setBottomRightAccessoryView(controller->accessoryView());
        // _currentSourceItem still names the previous selection here, because it is updated only
        // at the end. Going from item A to item B therefore gives B's controller A as the place to
        // return to. On the first selection, or when the previous item no longer exists, it gets
        // null.
        controller->setReturnSourceItem(_currentSourceItem.lock());
        controller->makeActive();
        // Done after makeActive(), which may have moved the focus into the screen. The Tab reason
        // marks it as focus gained by keyboard.
        if (keyboardInList)
            _sourceListView->setFocus(Qt::TabFocusReason);
    }
    // Held weakly, so remembering an item does not keep it alive once it is removed from the list.
    _currentSourceItem = item;
}

void AppController::changeCurrentViewToView(QWidget *view)
{
    // Items that share one view come here with the view already shown. Returning early avoids
    // taking it out and putting it back, and leaves the focus alone.
    if (!view || view == _currentView || !_mainView)
        return;
    QLayout *layout = _mainView->layout();
    // The new screen takes the focus before the old one goes, so that the focus never
    // passes on by itself (to the source list); moving through the source list by keyboard
    // keeps it there.
    const bool keyboardInList = _sourceListView && _sourceListView->hasKeyboardFocus();
    // A guarded pointer, because showing and focusing the new screen can run other code. Should
    // the old screen be deleted meanwhile, this reads null and the clean-up below is skipped.
    QPointer<QWidget> previous = _currentView;
    if (previous)
        layout->removeWidget(previous);
    view->setParent(_mainView);
    layout->addWidget(view);
    // Tab goes from the search field at the top to the source list, then into the screen.
    if (_searchField && _sourceListView)
        QWidget::setTabOrder(_searchField, _sourceListView);
    // Changing its parent left the view hidden, so it must be shown explicitly, and before the
    // focus is given, as a hidden widget cannot take it at once.
    view->show();
    if (!keyboardInList)
        view->setFocus();
    if (previous) {
        // The screen belongs to its controller; it leaves the window.
        previous->hide();
        // Without a parent the old screen is no longer deleted along with the window, and its
        // controller can offer it again later.
        previous->setParent(nullptr);
    }
    // Covers a screen that did not take the focus: when the row was not chosen by keyboard, the
    // list must not keep it.
    if (!keyboardInList && _sourceListView && _sourceListView->hasFocus())
        _sourceListView->clearFocus();
    _currentView = view;
}

void AppController::setBottomRightAccessoryView(QWidget *view)
{
    // Passing null is allowed and just removes the present accessory. The same view again, or a
    // missing bottom bar, changes nothing.
    if (view == _bottomRightAccessoryView || !_contentView)
        return;
    QBoxLayout *layout = qobject_cast<QBoxLayout *>(_contentView->layout());
    if (_bottomRightAccessoryView) {
        if (layout)
            layout->removeWidget(_bottomRightAccessoryView);
        // Hidden and detached but not deleted, since the view belongs to the controller that
        // supplied it and may be shown again.
        _bottomRightAccessoryView->hide();
        _bottomRightAccessoryView->setParent(nullptr);
    }
    _bottomRightAccessoryView = view;
    if (view && layout) {
        view->setParent(_contentView);
        layout->addWidget(view, 0, Qt::AlignVCenter | Qt::AlignRight);
        // The left margin stays as it is. Top and bottom become 0, so the view is centred over the
        // bar's full height.
        layout->setContentsMargins(layout->contentsMargins().left(), 0, kAccessoryRightMargin, 0);
        // Needed because setParent() hides the widget it moves.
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
    // Without a bottom bar the call does nothing, and the binding is not kept for later. The other
    // summary calls follow the same rule.
    if (_summary)
        _summary->bindSummaryLabelToObject(object, keyPath);
}

void AppController::unbindSummaryLabel()
{
    if (_summary)
        _summary->unbindSummaryLabel();
}

void AppController::summaryObjectLeftScreen(QObject *object)
{
    if (_summary)
        _summary->objectLeftScreen(object);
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

zv::ManagedObjectContext *AppController::mainContext()
{
    return zv::isMainThread() ? managedObjectContext() : nullptr;
}

QString AppController::applicationSupportFolder()
{
    return _store->applicationSupportFolder();
}

zv::OperationQueue &AppController::sharedOperationQueue()
{
    // Made without a lock, so the first call has to come from the main thread, like other use of
    // the controller.
    if (!_sharedOperationQueue)
        _sharedOperationQueue = std::make_unique<zv::OperationQueue>();
    return *_sharedOperationQueue;
}

zv::DesktopNotifier *AppController::notifier()
{
    return _notifier;
}

bool AppController::contextIsReady() const
{
    // Says only that no background opening is running. Callers still have to check the context
    // itself for null, as the crate questions below do.
    return !_store->isOpeningInBackground();
}

void AppController::whenContextReady(QObject *receiver, std::function<void()> fn)
{
    // With the store open, the function runs before this call returns; otherwise it runs later.
    // Callers must not rely on either order, and should finish their own set-up before calling.
    // The receiver plays a part only when there is a wait.
    if (contextIsReady())
        fn();
    else
        _store->whenOpen(receiver, std::move(fn));
}

void AppController::showPreferences(const QString &pane)
{
    ZVPreferencesController::sharedInstance().showWindowWithItem(pane);
}

// --- item state sources ---------------------------------------------------------------------

bool AppController::crateContainsItem(const ZVItem &item)
{
    zv::ManagedObjectContext *context = managedObjectContext();
    // Without a context the answer is false, so an item counts as not in a crate until the store
    // can be asked.
    return context && ZVCrateUtils::crateContainsItem(item, *context);
}

bool AppController::hasItemAlreadyBeenPurchased(const ZVItem &item)
{
    zv::ManagedObjectContext *context = managedObjectContext();
    // False also stands for a store that cannot be asked yet, so it does not prove that the item
    // was never bought.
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
    // The pointer is not null but has no reference count behind it, so letting it go deletes
    // nothing. It is valid only as long as the caller's item, and must not be kept beyond this
    // call.
    return ZVPlayerHistory::sharedInstance().hasItemBeenPlayed(borrowed);
}

bool AppController::isApplicationActive() const
{
    // Both conditions are needed: an application that the desktop reports as active but that has
    // no active window of its own counts as inactive here.
    return QGuiApplication::applicationState() == Qt::ApplicationActive
           && QApplication::activeWindow() != nullptr;
}

// --- the parts' calls -----------------------------------------------------------------------

void AppController::setLicensePresenter(std::function<bool(const QString &)> presenter)
{
    // This call and those below go straight to parts made in the constructor, without null checks.
    // They can be used before awakeFromNib(), but not once the destructor has begun to reset the
    // parts.
    _launch->setLicensePresenter(std::move(presenter));
}

bool AppController::applicationWillFinishLaunching()
{
    // False makes launch() stop before applicationFinishedLaunching(), although the window parts
    // have already been built by then.
    return _launch->applicationWillFinishLaunching();
}

void AppController::applicationFinishedLaunching()
{
    _launch->applicationFinishedLaunching();
}

void AppController::showWelcomeTab(QObject *)
{
    _launch->showWelcomeTab();
}

void AppController::showListSubscribeDialog()
{
    _launch->showListSubscribeDialog();
}

void AppController::loadSourceListSelection()
{
    _launch->loadSourceListSelection();
}

void AppController::saveSourceListSelection()
{
    _launch->saveSourceListSelection();
}

void AppController::showMainWindow(QObject *)
{
    _launch->showMainWindow();
}

bool AppController::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    return _launch->applicationShouldHandleReopen(hasVisibleWindows);
}

AppController::TerminateReply AppController::applicationShouldTerminate()
{
    // Only gives the answer. The saves are a separate step in applicationWillTerminate(), so a
    // cancelled quit has not gone through them.
    return _quitting->applicationShouldTerminate();
}

QStringList AppController::applicationWillTerminate()
{
    return _quitting->applicationWillTerminate();
}

bool AppController::terminate(QObject *)
{
    // The window's close request arrives here too. The sender has no influence on the outcome.
    return _quitting->terminate();
}

void AppController::reportFailedSaves(const QStringList &failures)
{
    _quitting->reportFailedSaves(failures);
}

bool AppController::isTerminating() const
{
    return _quitting->isTerminating();
}

bool AppController::presentError(const zv::Error &error)
{
    return _quitting->presentError(error);
}

void AppController::serveInstance(zv::SingleInstance &instance)
{
    _entryPoints->serveInstance(instance);
}

void AppController::openURLs(const QStringList &urls)
{
    _entryPoints->openURLs(urls);
}

void AppController::openURL(const QString &text)
{
    _entryPoints->openURL(text);
}

void AppController::openFiles(const QStringList &paths)
{
    _entryPoints->openFiles(paths);
}

void AppController::notificationClicked(const QVariantMap &userInfo)
{
    _entryPoints->notificationClicked(userInfo);
}

void AppController::playbackDidStart()
{
    _entryPoints->playbackDidStart();
}

QMenu *AppController::applicationDockMenu()
{
    return _tray->applicationDockMenu();
}

QAction *AppController::dockItemWithTag(QMenu *menu, int tag)
{
    // Static, so it works on whatever menu it is given and needs neither a controller nor a tray.
    return AppTray::dockItemWithTag(menu, tag);
}

void AppController::updateAddPlayingTrackToCrateMenu(QMenu *menu)
{
    _tray->updateAddPlayingTrackToCrateMenu(menu);
}

bool AppController::hasTrayIcon() const
{
    return _tray->hasTrayIcon();
}

void AppController::loadGlobalHotKeys()
{
    // awakeFromNib() calls this once the window, the menus and the playback observers are in
    // place, so a key press finds its targets ready.
    _hotKeys->loadGlobalHotKeys();
}

void AppController::startMediaPlayerService()
{
    _hotKeys->startMediaPlayerService();
}

void AppController::updateMediaPlayerService()
{
    _hotKeys->updateMediaPlayerService();
}
