#pragma once

#include "AppControllerHost.h"
#include "AppControllerInterface.h"
#include "AppQuitting.h"
#include "AppServices.h"
#include "AppTray.h"
#include "SourceItem.h"
#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVAccessorDelegate.h"
#include "ZVBottomBarSummary.h"
#include "ZVItemState.h"
#include "ZVMainMenu.h"
#include "ZVMainWindow.h"
#include "ZVSharedNotifications.h"
#include "ZVStoreStack.h"

#include "foundation/Error.h"
#include "foundation/NotificationCenter.h"
#include "ui/Responder.h"

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QLabel;
class QLineEdit;
class QUndoStack;

class QSplitter;
class AppEntryPoints;
class AppHotKeys;
class AppLaunch;
class SourceListAnimator;
class ZVAccessor;
class ZVConfigurationAccessor;
class ZVSearchControlView;
class ZVSoftwareUpdater;
class ZVView;

namespace zv {
class DesktopNotifier;
class SingleInstance;
class ManagedObjectContext;
class OperationQueue;
class PersistentStoreCoordinator;
class UndoManager;
} // namespace zv

// The application delegate and the process-wide hub: it owns the main window, the source
// list and the local store, runs start-up in its fixed order and the quit questions.
//
// Life, in order (main() drives it): initialize() once; the constructor (the one instance,
// answered by sharedInstance()); awakeFromNib() builds the window parts and the source list;
// applicationWillFinishLaunching() asks for the licence agreement; applicationFinishedLaunching()
// restores the selection, counts the launch and shows the window; the first time the main
// window becomes the active window the configuration and then the genre list are fetched.
// Every quit (menu, window, D-Bus, session) goes through terminate().
//
// Its jobs are parts it owns, each talking to it through AppControllerHost: the services it
// installs (AppServices), what reaches it from outside (AppEntryPoints), the hot keys and media
// keys (AppHotKeys), the tray (AppTray), the launch (AppLaunch) and quitting (AppQuitting).
// The calls of the same names here hand over to them. Main thread only.
class AppController : public QObject,
                      public AppControllerInterface,
                      public AppControllerHost,
                      public ZVAccessorDelegate,
                      public zv::Responder
{
    Q_OBJECT

public:
    // Registers the value transformers and the factory defaults, then corrects old defaults.
    // Runs once; later calls do nothing.
    static void initialize();
    // The one instance, or nullptr before it exists (it is never created here).
    static AppController *sharedInstance();

    // store: the local store to own (tests give one over their own model); the application's
    // store by default.
    explicit AppController(std::unique_ptr<ZVStoreStack> store = nullptr,
                           QObject *parent = nullptr);
    ~AppController() override;

    QObject *responderObject() override { return this; }

    // The launch in one call: awakeFromNib(), applicationWillFinishLaunching() and, unless the
    // licence was declined (false), applicationFinishedLaunching().
    bool launch();

    // Start-up, step by step.
    void awakeFromNib();
    // The licence agreement (unless agreed before), the update feed and the expanded rows'
    // autosave. False when the user declined the licence: the application quits.
    bool applicationWillFinishLaunching();
    // How the licence agreement is shown at launch; empty: its window.
    void setLicensePresenter(std::function<bool(const QString &licenseText)> presenter);
    void applicationFinishedLaunching();
    // The first activation of the main window fetches the configuration; later ones nothing.
    void mainWindowDidBecomeKey();

    void showWelcomeTab(QObject *sender = nullptr);
    void showListSubscribeDialog();
    void loadSourceListSelection();
    void saveSourceListSelection() override;
    // Expands every row that cannot be collapsed (the group headers).
    void expandSourceItems();

    // Bootstrap of the store connection.
    // Asks the store for its configuration and then its genre list on a worker now, while the
    // window is being built, when the licence was agreed at an earlier run; the answers are kept
    // and handed over, in their order, by fetchConfiguration and fetchGenres (the first call of
    // each; a retry asks the store anew). False when nothing was asked for.
    bool prefetchBootstrap();
    void fetchConfiguration();
    void fetchGenres();
    // Whether the user's own values hold "secureUrl", "dataUrl" and "currencyId".
    bool hasCachedConfiguration() const;
    void handleFetchConfigurationError(const std::optional<zv::Error> &error);
    // Sorts the genres by name, keeps the hidden flags of the stored list, stores them under
    // "genres" and refreshes the store group.
    void handleGenreResponse(const QVariantList &genres);
    // Whether ZVConfigurationLoadedNotification has been posted in this run.
    bool isConfigurationLoaded() const { return _configurationLoaded; }
    // Runs the work at once when the configuration and genres have loaded (or when there is
    // no application controller), else keeps it, in order, until they have: a store link or
    // search opened at the very first start waits, since the store's addresses come with the
    // configuration.
    static void afterConfigurationLoaded(std::function<void()> work);

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

    // Quitting.
    using TerminateReply = AppQuitting::TerminateReply;
    static constexpr TerminateReply TerminateCancel = AppQuitting::TerminateCancel;
    static constexpr TerminateReply TerminateNow = AppQuitting::TerminateNow;
    TerminateReply applicationShouldTerminate();
    // The saves before the application ends; the messages of those that failed ("Could not
    // save the playlist: No space left on device"), which are logged.
    QStringList applicationWillTerminate();
    // The one quit path: asks applicationShouldTerminate(), then saves and ends the event
    // loop. False when the quit was cancelled.
    bool terminate(QObject *sender = nullptr) override;
    // The alert of the saves that failed while quitting.
    void reportFailedSaves(const QStringList &failures);
    bool isTerminating() const;
    // A click on the dock icon (here: a later launch with nothing to open).
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void showMainWindow(QObject *sender = nullptr) override;

    // The application's standard error presentation: a modal alert with the error's
    // description. True when the error was dealt with (never, for now: no error offers a
    // recovery).
    bool presentError(const zv::Error &error);

    // Takes what the running instance receives: URLs, files, Services calls, scripting
    // commands and requests to come forward.
    void serveInstance(zv::SingleInstance &instance);

    // What a later launch hands over.
    void openURLs(const QStringList &urls);
    void openFiles(const QStringList &paths);

    // Main window and source list.
    ZVMainWindow *mainWindow() const override { return _mainWindow; }
    SourceListView *sourceListView() const override { return _sourceListView; }
    SourceListModel *sourceListController() const { return _sourceListController; }
    SourceListModel *sourceListModel() const override { return _sourceListController; }
    QList<SourceItemPtr> sourceListItems() const { return _sourceListItems; }
    SourceItemPtr trackmoorSourceItem() const { return _trackmoorSourceItem; }
    // The item of the one selected row, or none.
    SourceItem *selectedSourceListItem() const override;
    // Every item of the tree, depth first in display order.
    QList<SourceItemPtr> allSourceListItems() const;
    QWidget *currentView() const { return _currentView; }
    void changeCurrentViewToView(QWidget *view);
    QWidget *bottomRightAccessoryView() const { return _bottomRightAccessoryView; }
    void setBottomRightAccessoryView(QWidget *view) override;

    // The bottom bar.
    QLabel *summaryLabel() const;
    ZVBottomBarSummary *summary() const { return _summary; }
    void unbindSummaryLabel() override;
    void summaryObjectLeftScreen(QObject *object) override;

    // AppControllerInterface
    void bindSummaryLabelToObject(QObject *object, const QString &keyPath) override;
    void displayError(const zv::Error &error) override;
    void selectSourceListItem(SourceItem *item) override;

    // The local store (created on first use).
    ZVStoreStack &storeStack() { return *_store; }
    zv::ManagedObjectContext *managedObjectContext();
    QString applicationSupportFolder();
    // The queue for other subsystems' background work, made on first use.
    zv::OperationQueue &sharedOperationQueue();
    // The subsystems' view of this controller (AppControllerInterface).
    zv::OperationQueue *backgroundQueue() override { return &sharedOperationQueue(); }
    bool contextIsReady() const override;
    void whenContextReady(QObject *receiver, std::function<void()> fn) override;
    zv::DesktopNotifier *notifier() override;
    void showPreferences(const QString &pane) override;

    ZVSoftwareUpdater *softwareUpdater() const { return _softwareUpdater.get(); }

    // Responder: the menu actions ("play:", "closeTab:", "terminate:", ...), most of them
    // forwarded to another subsystem's controller.
    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;
    // The menu validation: "play:" is retitled "Play" or "Stop" (with Space), "closeTab:"
    // is enabled while the browser is shown with a tab; everything else is enabled.
    bool validateAction(const QString &action, QObject *item) override;
    // The View menu enables its Columns item while the main window's focus is an item table;
    // the Columns menu is filled by that table.
    void menuNeedsUpdate(QMenu *menu);
    ZVMainMenu *mainMenu() const { return _mainMenu; }
    // "Play" or "Stop", with Space, the main window's key for it, as its shortcut.
    static QString playMenuTitle(bool playing);

    // The tray menu (the dock menu): with a current track its line, the performers, the
    // crate menu and Play or Stop; "Show Zarvel" and "Quit Zarvel" always. Items by tag:
    // 1001 performers, 1002 track, 1003 add to crate, 1004 play or stop.
    QMenu *applicationDockMenu();
    static constexpr int kDockPerformersTag = AppTray::kDockPerformersTag;
    static constexpr int kDockTrackTag = AppTray::kDockTrackTag;
    static constexpr int kDockAddToCrateTag = AppTray::kDockAddToCrateTag;
    static constexpr int kDockPlayTag = AppTray::kDockPlayTag;
    static QAction *dockItemWithTag(QMenu *menu, int tag);
    // The main menu's copy of the dock menu's crate item: one item per crate that takes the
    // playing track; disabled with nothing playing or a track that cannot be bought.
    void updateAddPlayingTrackToCrateMenu(QMenu *menu);

    // Registers each hot key whose settings hold a key combination.
    void loadGlobalHotKeys();
    // The player on the session bus as a media player: the desktop's media keys and its
    // now-playing controls send the same actions as the hot keys and the tray; the playback
    // state and the playing track are published as they change.
    void startMediaPlayerService();
    void updateMediaPlayerService();

    // Menu actions with more to them than a forward.
    // The search field's text (or the sender's text), trimmed, searches the whole store.
    void searchAction(QObject *sender);
    // Hides the active window (the main one is only ordered out, or minimised when there is
    // no tray icon to bring it back: the quit path stays its close button's).
    void closeWindowAction();
    // Brings the application forward when it is hidden or in the background, else hides it
    // (minimises its windows when there is no tray icon to bring them back).
    void toggleHideStateAction();
    // Whether the tray icon shows (the desktop has a tray): the windows can come back there.
    bool hasTrayIcon() const;
    // The playing track's release in the browser, the application brought forward first.
    void showDetailsOfCurrentPlayingTrackAction();
    // Asks the updater to check now; the user is told in every case.
    void checkForUpdates(QObject *sender = nullptr);
    // Saves the main context's changes; a failure is shown.
    void saveAction();
    // Edit > Undo (true) or Redo: the artwork tagger's writes while its screen is shown, else
    // the local store's edits, saved at once.
    void undoAction(bool undo);
    // The main window's undo manager: the main context's (none before the store is open).
    zv::UndoManager *undoManager();
    bool isApplicationActive() const override;

    // The URL of a get-URL call, a Services call or the command line.
    void openURL(const QString &text);

    // The item rules' questions: the crates over the main context, the player.
    bool crateContainsItem(const ZVItem &item) override;
    bool hasItemAlreadyBeenPurchased(const ZVItem &item) override;
    ZVTrackPtr currentTrack() override;
    bool hasItemBeenPlayed(const ZVItem &item) override;
    // The main context; null off the main thread, whose observers of every context's changes
    // (a worker's at the store's opening too) must not make it there.
    zv::ManagedObjectContext *mainContext() override;
    // Whether the player plays now (not paused).
    bool playerIsPlaying() override;

    // A click on a desktop notice ("Type" and "Identifier" in its context).
    void notificationClicked(const QVariantMap &userInfo);
    // The player started a track: while the application is in the background, the list
    // shown may select it.
    void playbackDidStart();

Q_SIGNALS:
    // The mailing-list prompt was shown.
    void listSubscribeDialogShown();
    // The main window was made key and brought to the front.
    void mainWindowBroughtForward();

private:
    void buildMainWindow();
    void buildSourceList();
    void sourceListSelectionDidChange();
    void postConfigurationLoaded();
    void buildMenus();
    // The tagger's undo stack while its screen is the one shown, else null.
    QUndoStack *taggerUndoStackOnScreen() const;
    void setTrackmoorStatusType(int type);
    ZVConfigurationAccessor &makeBootstrapAccessor();
    class BootstrapPrefetch;
    struct BootstrapDelivery;
    // Hands the prefetched deliveries of an operation over from the next turn of the event
    // loop, as the accessor would; false when the prefetch did not ask for it or it was taken.
    bool takePrefetchedBootstrap(const QString &operation);
    void bootstrapRequestDidFinish(const QString &operation, const QVariant &result,
                                   bool moreResults, const zv::Error &error);

    // Made in the constructor in this order, before the parts that use them.
    std::unique_ptr<ZVStoreStack> _store;
    std::unique_ptr<zv::OperationQueue> _sharedOperationQueue;
    QList<SourceItemPtr> _sourceListItems;
    QPointer<SourceListView> _sourceListView;
    QPointer<SourceListModel> _sourceListController;
    QPointer<QWidget> _contentView;
    QPointer<QSplitter> _mainSplitView;
    QPointer<ZVView> _mainView;
    QPointer<QWidget> _currentView;
    QPointer<ZVMainWindow> _mainWindow;
    QPointer<ZVSearchControlView> _searchControlView;
    QPointer<QLineEdit> _searchField;
    QPointer<ZVBottomBarSummary> _summary;
    QPointer<QWidget> _bottomRightAccessoryView;
    SourceItemPtr _trackmoorSourceItem;
    std::weak_ptr<SourceItem> _currentSourceItem;
    std::unique_ptr<SourceListAnimator> _sourceListAnimator;
    std::unique_ptr<ZVSoftwareUpdater> _softwareUpdater;
    QPointer<zv::DesktopNotifier> _notifier;
    QPointer<ZVMainMenu> _mainMenu;

    // The request running now (the configuration or the genre list), and the genre pages
    // taken so far.
    std::shared_ptr<ZVConfigurationAccessor> _bootstrapAccessor;
    QVariantList _genrePages;
    // The two requests made ahead by prefetchBootstrap, until both are taken.
    std::shared_ptr<BootstrapPrefetch> _bootstrapPrefetch;

    QMetaObject::Connection _mainWindowKeyConnection;
    bool _awake = false;
    bool _configurationLoaded = false;
    QList<std::function<void()>> _workAfterConfiguration;

    // The parts, made in this order (the services with the controller, the others in the
    // constructor); the destructor takes them down in the reverse order, before the window
    // goes, having first removed the services.
    AppServices _services;
    std::unique_ptr<AppEntryPoints> _entryPoints;
    std::unique_ptr<AppLaunch> _launch;
    std::unique_ptr<AppQuitting> _quitting;
    std::unique_ptr<AppTray> _tray;
    std::unique_ptr<AppHotKeys> _hotKeys;
};
