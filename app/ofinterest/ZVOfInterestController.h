#pragma once

#include "SourceItem.h"
#include "SourceListContentProvider.h"
#include "ZVContextChangeObserver.h"
#include "ZVLoginDetailsController.h"
#include "ZVController.h"
#include "ZVOfInterestIndexRobot.h"
#include "ZVOfInterestMenus.h"
#include "ZVOfInterestScreens.h"
#include "ZVServices.h"
#include "ZVSharedNotifications.h"
#include "ZVTableView.h"
#include "ZVTableViewDelegate.h"
#include "ZVView.h"

#include "ZVModelTypes.h"
#include "foundation/Error.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Operation.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class OfInterestSourceGroupItem;
class QMenu;
class ZVChartDetailController;
class ZVOfInterestFilterController;
class ZVOfInterestScheduler;
class ZVPlayerContentProvider;
class ZVReleaseDetailController;
class ZVSearchBarController;
class ZVSplitView;
class ZVStoreStack;

namespace zv {
class LauncherBadge;
class ManagedObjectContext;
class OperationQueue;
class UserDefaults;
} // namespace zv

// What the controller reads of an update robot: the operation to queue, whether its run has
// ended, and the error it ended with.
struct ZVOfInterestRobotRun
{
    zv::OperationPtr operation;
    std::function<bool()> hasEnded;
    std::function<zv::Error()> error;
};

// The one controller of the OF INTEREST section. It contributes the source-list group with
// its badges and the dock's count, works on the application's store (the lists follow its
// main context, whose changes redraw the badges and start the index robot), and carries the
// section's commands, each through a part it owns: the two screens (ZVOfInterestScreens: the
// releases and the charts of interest, each a list above a detail pane, built when first
// needed, not at start-up), the of-interest menus (ZVOfInterestMenus) and the robots' runs
// (ZVOfInterestScheduler: the update robot on a check every minute, on Update and on the
// first visit, after asking for the password; the index robot whenever the watched artists,
// labels or genres change; an hourly purge drops old rows). Main thread only.
class ZVOfInterestController : public ZVController,
                               public SourceListContentProvider,
                               public ZVOfInterestIndexRobotDelegate,
                               public ZVTableViewDelegate,
                               public ZVOfInterestService
{
    Q_OBJECT

public:
    // What the controller needs of the application. Unset parts fall back to: no store, no
    // queue (robots are not started), the application's log-in path, the current time, the real
    // robots, the session bus's launcher badge.
    struct Services
    {
        ZVStoreStack *store = nullptr;
        std::function<void(const zv::OperationPtr &)> enqueue;
        // The log-in path (ZVLoginDetailsController::logIn).
        std::function<void(QObject *receiver, const QString &message, const QString &information,
                           bool failed, ZVLoginDetailsController::LogInHandler done)>
            logIn;
        std::function<QDateTime()> clock;
        std::function<ZVOfInterestRobotRun(const QString &user, const QString &password)> makeRobot;
        std::function<zv::OperationPtr(ZVOfInterestIndexRobotDelegate *delegate)> makeIndexRobot;
        // The dock badge's count (null hides it).
        std::function<void(qint64 count)> setDockBadge;
    };

    // User-defaults keys.
    static inline const QString kLastRunTimeKey = QStringLiteral("ofInterestLastRunTime");
    static inline const QString kLastCheckTimeKey = QStringLiteral("ofInterestLastCheckTime");
    static inline const QString kHasSeenOfInterestKey = QStringLiteral("hasSeenOfInterest");
    static inline const QString kCheckIntervalKey = QStringLiteral("ofInterestCheckInterval");
    static inline const QString kRemoveIntervalKey = QStringLiteral("ofInterestRemoveInterval");
    static inline const QString kBadgeTypeKey = QStringLiteral("ofInterestBadgeType");
    static inline const QString kSelectedReleaseKey = QStringLiteral("selectedReleaseOfInterest");
    static inline const QString kSelectedChartKey = QStringLiteral("selectedChartOfInterest");
    static inline const QString kFilterHiddenKey
        = QStringLiteral("ofInterestReleasesFilterViewHidden");
    // The entities of the listed rows.
    static inline const QString kReleaseEntity = QStringLiteral("ReleaseOfInterest");
    static inline const QString kChartEntity = QStringLiteral("ChartOfInterest");
    // Column identifiers.
    static inline const QString kViewedColumn = QStringLiteral("Viewed Status");
    static inline const QString kPlayedColumn = QStringLiteral("Played Status");

    // The services the shared instance is made with; install them before its first use.
    static void installServices(Services services);
    // Made on first use; lives for the rest of the process.
    static ZVOfInterestController &sharedInstance();

    explicit ZVOfInterestController(Services services, QObject *parent = nullptr);
    ~ZVOfInterestController() override;

    // The store the section works on from now on (null: none); the lists follow it.
    void setStoreStack(ZVStoreStack *store);
    ZVStoreStack *store() const { return _services.store; }
    const Services &services() const { return _services; }
    // The main context once the store is open (binding the lists to it), else null.
    zv::ManagedObjectContext *context() const;
    // The same, opening the store first.
    zv::ManagedObjectContext *openContext();
    // Saves the main context (under the coordinator's lock, which the save takes); errors
    // are not reported.
    void saveMainContext();
    // Runs fn once the store is not opening in the background any more.
    void whenStoreOpen(std::function<void()> fn);
    QDateTime now() const;

    // --- source list
    void addItems(QList<SourceItemPtr> &items) override;
    QWidget *viewForItem(SourceItem *item) override;
    QWidget *accessoryView() const override;
    void makeActive() override;
    void viewDidMoveToSuperview(ZVView *view) override;
    bool keyDown(QKeyEvent *event, ZVView *sender) override;
    bool containsItem(const ZVObjectPtr &item) const override;
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;

    SourceItemPtr ofInterestSourceGroupItem() const;
    SourceItemPtr releaseSourceItem() const;
    SourceItemPtr chartSourceItem() const;
    // The Releases and Charts badge counts for the badge type: unviewed (0) or unplayed (1)
    // rows; -1 for another type.
    qint64 badgeCount(bool releases) const;
    void updateDockTile();
    void redrawSourceList();
    // The count of a fetch template of the main context (0 without one).
    qint64 countUsingTemplate(const QString &templateName) const;

    // --- commands
    void update(QObject *sender);
    void runOfInterestRobot(QObject *sender);
    void runOfInterestRobotWithPassword(const QString &password);
    bool ofInterestRobotIsRunning() const;
    void runIndexRobot();
    void resetLastUpdateTime(QObject *sender);
    void showManager(QObject *sender);
    void checkForUpdates();
    void purgeItems();
    void scheduleOfInterestRobotTimer();
    void scheduleOfInterestPurgeTimer();
    QTimer *ofInterestUpdateTimer() const;
    QTimer *ofInterestPurgeTimer() const;
    // The configuration has loaded: the check, the purge, the saved selections.
    void configurationDidLoad();
    void applicationFinishedLaunching();
    void applicationWillTerminate();

    // --- menus
    // The tag of a menu entry (the "tag" property), as menuNeedsUpdate finds them.
    static constexpr const char *kTagProperty = "tag";
    // Appends the tagged entries of an of-interest menu: the add and remove submenus (tags
    // 0-5) and the add-all and remove-all entries (10, 11).
    static void addTaggedEntries(QMenu *menu) { ZVOfInterestMenus::addTaggedEntries(menu); }
    // Called as an of-interest menu is about to open; a menu without tagged entries gets
    // them first.
    void menuNeedsUpdate(QMenu *menu) override { _menus->menuNeedsUpdate(menu); }
    // Follows or drops the performers in this section's store and saves it (the artist
    // page's follow button); nothing without a store.
    void setPerformersOfInterest(const QList<ZVPerformerPtr> &performers,
                                 bool ofInterest) override;
    void updateMainMenu(QMenu *menu) { _menus->updateMainMenu(menu); }
    void addItemsOfInterest(QObject *sender) { _menus->addItemsOfInterest(sender); }
    void removeItemsOfInterest(QObject *sender) { _menus->removeItemsOfInterest(sender); }
    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

    // --- screens (built on first use: when first shown, or when one of their parts is asked for)
    ZVView *releasesOfInterestView() const { return screens().releasesView(); }
    ZVView *chartsOfInterestView() const { return screens().chartsView(); }
    ZVPlayerContentProvider *releasesOfInterestController() const { return screens().releases(); }
    ZVPlayerContentProvider *chartsOfInterestController() const { return screens().charts(); }
    ZVTableView *releasesOfInterestTableView() const { return screens().releasesTable(); }
    ZVTableView *chartsOfInterestTableView() const { return screens().chartsTable(); }
    ZVOfInterestFilterController *releasesFilterController() const
    {
        return screens().filterController();
    }
    ZVSplitView *releasesOfInterestFilterSplitView() const { return screens().filterSplitView(); }
    ZVSearchBarController *chartsOfInterestSearchBarController() const
    {
        return screens().searchBar();
    }
    ZVReleaseDetailController *releaseDetailController() const
    {
        return screens().releaseDetailController();
    }
    ZVChartDetailController *chartDetailController() const
    {
        return screens().chartDetailController();
    }
    QAbstractButton *releasesOfInterestFilterCollapseButton() const
    {
        return screens().collapseButton();
    }
    // Whether the screens have been built yet.
    bool hasScreens() const { return _screens != nullptr; }

    void markAllReleasesOfInterestAsViewed();
    void markAllReleasesOfInterestAsPlayed();
    void markAllChartsOfInterestAsViewed();
    void markAllChartsOfInterestAsPlayed();
    void removeSelectedItems(ZVTableView *table);
    void deleteSelection(QObject *sender);
    void filter(QObject *sender);
    void toggleCollapseReleaseOfInterestFilter(QObject *sender);
    void loadSelection();
    void updateStatusForView(ZVView *view);
    void updatePlayedColumn();
    // The played marks after a playback notification.
    void playerStateDidChange();

    // ZVTableViewDelegate
    bool tableKeyDown(QKeyEvent *event, ZVTableView *table) override;
    bool tableRemoveSelectedItems(ZVTableView *table) override;
    QString tableToolTip(ZVTableView *table, const QString &columnIdentifier, int row) override;
    void tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                              int row) override;

    // ZVOfInterestIndexRobotDelegate
    void ofInterestIndexRobotDidFinish(ZVOfInterestIndexRobot *robot) override;

    zv::OperationPtr ofInterestRobot() const;
    zv::OperationPtr ofInterestIndexRobot() const;

private:
    void bindContext(zv::ManagedObjectContext *main);
    zv::UserDefaults &defaults() const;
    // Builds the two screens once; answers them.
    const ZVOfInterestScreens &screens() const;
    void buildScreens();
    void registerObservers();
    void managedObjectContextDidChange(const zv::Notification &notification);
    bool isReleasesScreen() const;
    bool isChartsScreen() const;

    Services _services;
    std::shared_ptr<OfInterestSourceGroupItem> _ofInterestSourceGroupItem;
    std::unique_ptr<ZVOfInterestScreens> _screens;
    std::unique_ptr<ZVOfInterestMenus> _menus;
    std::unique_ptr<ZVOfInterestScheduler> _scheduler;
    std::unique_ptr<zv::LauncherBadge> _launcherBadge;
    QList<zv::ObserverToken> _observers;
    ZVContextChangeObserver _contextChanges;
    zv::ManagedObjectContext *_boundContext = nullptr;
    // The configuration loaded before the screens were built: their saved selections are
    // restored once they are.
    bool _selectionPending = false;
};
