#include "ZVOfInterestController.h"

#include "AppControllerInterface.h"
#include "ImageNamed.h"
#include "OfInterestChartSourceItem.h"
#include "OfInterestLogging.h"
#include "OfInterestReleaseSourceItem.h"
#include "OfInterestResources.h"
#include "OfInterestSourceGroupItem.h"
#include "ZVChart.h"
#include "ZVChartDetailController.h"
#include "ZVErrors.h"
#include "ZVExtensions.h"
#include "ZVGenre.h"
#include "ZVItemState.h"
#include "ZVLabel.h"
#include "ZVLabelCell.h"
#include "ZVListSupport.h"
#include "ZVLoginDetailsController.h"
#include "ZVManagedObjectFeed.h"
#include "ZVMessage.h"
#include "ZVOfInterestFilterController.h"
#include "ZVOfInterestManagerController.h"
#include "ZVOfInterestRobot.h"
#include "ZVOfInterestUtils.h"
#include "ZVPerformer.h"
#include "ZVPerformerCell.h"
#include "ZVPlayer.h"
#include "ZVPlayerContentProvider.h"
#include "ZVPlayerNotifications.h"
#include "ZVRelease.h"
#include "ZVReleaseDetailController.h"
#include "ZVSearchBarController.h"
#include "ZVSplitView.h"
#include "ZVStandardTextCell.h"
#include "ZVStoreStack.h"
#include "ZVTableView.h"
#include "ZVTexturedButton.h"
#include "ZVTrack.h"
#include "ZVView.h"

#include "desktop/LauncherBadge.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/ArrayController.h"
#include "ui/Responder.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

const QString ZVOfInterestMatchCriteriaDidChange
    = QStringLiteral("ZVOfInterestMatchCriteriaDidChange");

namespace {

const QString kControllerReleaseEntity = QStringLiteral("ReleaseOfInterest");
const QString kControllerChartEntity = QStringLiteral("ChartOfInterest");
const QStringList kCriteriaEntities{QStringLiteral("PerformerOfInterest"),
                                    QStringLiteral("LabelOfInterest"),
                                    QStringLiteral("GenreOfInterest")};

ZVOfInterestController::Services &installedServices()
{
    static ZVOfInterestController::Services services;
    return services;
}

ZVOfInterestRobotRun makeUpdateRobot(ZVStoreStack *store, const QString &user,
                                     const QString &password)
{
    if (!store)
        return {};
    std::shared_ptr<ZVOfInterestRobot> robot = ZVOfInterestRobot::create(user, password, *store);
    return {robot, [robot] { return robot->hasEnded(); }, [robot] { return robot->error(); }};
}

zv::ManagedObjectPtr ofInterestRowOf(const QVariant &row)
{
    return row.value<zv::ManagedObjectPtr>();
}

qint64 ofInterestIdentifierOf(const zv::ManagedObjectPtr &row)
{
    return row ? row->valueForKey("identifier").toLongLong() : 0;
}

ZVTableView *makeTable(QWidget *parent, ZVPlayerContentProvider *rows)
{
    auto *table = new ZVTableView(parent);
    table->setController(rows);
    table->setPrefix(QStringLiteral("object"));
    table->verticalHeader()->setDefaultSectionSize(20);
    return table;
}

ZVPerformerCell *plainPerformerCell()
{
    auto *cell = new ZVPerformerCell(QStringLiteral("All"));
    cell->setTrackText(false);
    return cell;
}

void addStatusColumns(ZVTableView *table)
{
    ZVTableColumn viewed(ZVOfInterestController::kViewedColumn, {}, QStringLiteral("viewed"),
                         QStringLiteral("UnviewedTransformer"), new ZVStandardTextCell, 22, 22);
    viewed.alignment = Qt::AlignCenter;
    table->addColumn(viewed);
    ZVTableColumn played(ZVOfInterestController::kPlayedColumn, {}, QStringLiteral("self"),
                         QStringLiteral("ZVOfInterestPlayedTransformer"), new ZVStandardTextCell,
                         22, 22);
    played.alignment = Qt::AlignCenter;
    table->addColumn(played);
}

} // namespace

// --- creation ------------------------------------------------------------------------------

void ZVOfInterestController::installServices(Services services)
{
    installedServices() = std::move(services);
}

ZVOfInterestController &ZVOfInterestController::sharedInstance()
{
    static ZVOfInterestController *shared = new ZVOfInterestController(installedServices());
    return *shared;
}

ZVOfInterestController::ZVOfInterestController(Services services, QObject *parent)
    : ZVController(parent)
    , _services(std::move(services))
{
    zvInitOfInterestResources();
    _ofInterestSourceGroupItem = std::make_shared<OfInterestSourceGroupItem>(this);
    if (!_services.setDockBadge) {
        _launcherBadge = std::make_unique<zv::LauncherBadge>();
        _services.setDockBadge = [badge = _launcherBadge.get()](qint64 count) {
            badge->setCount(count);
        };
    }
    registerObservers();
    setStoreStack(_services.store);
}

ZVOfInterestController::~ZVOfInterestController()
{
    auto &center = zv::NotificationCenter::defaultCenter();
    for (zv::ObserverToken token : std::as_const(_observers))
        center.removeObserver(token);
    if (_contextObserver)
        center.removeObserver(_contextObserver);
    setView(nullptr);
    // The parts that put views into the screens go first, then the screens.
    delete _searchBar;
    delete _filterController;
    delete _releaseDetailController;
    delete _chartDetailController;
    delete _releasesOfInterestView;
    delete _chartsOfInterestView;
    delete _collapseButton; // in the bottom bar, or nowhere
}

void ZVOfInterestController::setStoreStack(ZVStoreStack *store)
{
    _services.store = store;
    bindContext(nullptr);
    // A store not opened yet is opened only when the section needs it (a screen shown, the
    // configuration loaded, a command), so that quitting early does not open it.
    context();
}

void ZVOfInterestController::bindContext(zv::ManagedObjectContext *main)
{
    if (main == _boundContext && (main || !_contextObserver))
        return;
    auto &center = zv::NotificationCenter::defaultCenter();
    if (_contextObserver)
        center.removeObserver(_contextObserver);
    _contextObserver = 0;
    _boundContext = main;
    if (main)
        _contextObserver = center.addObserver(
            zv::kManagedObjectContextObjectsDidChangeNotification, main, this,
            [this](const zv::Notification &n) { managedObjectContextDidChange(n); });
    _selectedRelease.reset();
    _selectedChart.reset();
    if (!_screensBuilt)
        return;
    _releasesFeed->setContext(main);
    _chartsFeed->setContext(main);
    _filterController->setContext(main);
}

zv::ManagedObjectContext *ZVOfInterestController::context() const
{
    ZVStoreStack *stack = store();
    if (!stack || !stack->hasManagedObjectContext())
        return nullptr;
    zv::ManagedObjectContext *main = stack->managedObjectContext();
    if (main != _boundContext)
        const_cast<ZVOfInterestController *>(this)->bindContext(main);
    return main;
}

zv::ManagedObjectContext *ZVOfInterestController::openContext()
{
    if (ZVStoreStack *stack = store())
        stack->managedObjectContext();
    return context();
}

zv::UserDefaults &ZVOfInterestController::defaults() const
{
    return zv::UserDefaults::standard();
}

QDateTime ZVOfInterestController::now() const
{
    return _services.clock ? _services.clock() : QDateTime::currentDateTimeUtc();
}

qint64 ZVOfInterestController::countUsingTemplate(const QString &templateName) const
{
    zv::ManagedObjectContext *main = context();
    return main ? ZVExtensions::countUsingTemplate(*main, templateName) : 0;
}

void ZVOfInterestController::saveMainContext()
{
    // Under the coordinator's lock (the context's save takes it); errors are not reported.
    if (zv::ManagedObjectContext *main = context())
        main->save();
}

void ZVOfInterestController::registerObservers()
{
    auto &center = zv::NotificationCenter::defaultCenter();
    _observers.append(center.addObserver(QStringLiteral("ZVConfigurationLoadedNotification"),
                                         nullptr, this,
                                         [this](const zv::Notification &) { configurationDidLoad(); }));
    _observers.append(center.addObserver(ofInterestRobotDidStartNotification, nullptr, this,
                                         [this](const zv::Notification &) { ofInterestRobotDidStart(); }));
    _observers.append(center.addObserver(ofInterestRobotDidFinishNotification, nullptr, this,
                                         [this](const zv::Notification &) { ofInterestRobotDidFinish(); }));
    _observers += ZVListSupport::observePlayback(
        this, [this](const zv::Notification &) { playerStateDidChange(); });

    // Defaults changes may come from any thread; they are handled on the main thread.
    const auto onMain = [this](std::function<void()> fn) {
        QMetaObject::invokeMethod(this, std::move(fn));
    };
    defaults().addObserver(
        kCheckIntervalKey,
        [this, onMain](const QString &, const QVariant &) {
            onMain([this] { scheduleOfInterestRobotTimer(); });
        },
        this);
    defaults().addObserver(
        kRemoveIntervalKey,
        [this, onMain](const QString &, const QVariant &) {
            onMain([this] { scheduleOfInterestPurgeTimer(); });
        },
        this);
    defaults().addObserver(
        kBadgeTypeKey,
        [this, onMain](const QString &, const QVariant &) {
            onMain([this] {
                updateDockTile();
                redrawSourceList();
            });
        },
        this);
}

void ZVOfInterestController::observeScreens()
{
    auto &center = zv::NotificationCenter::defaultCenter();
    _observers.append(center.addObserver(ZVSplitViewCollapsibleStateDidChangeNotification,
                                         _filterSplitView, this, [this](const zv::Notification &) {
                                             defaults().setBool(
                                                 _filterSplitView->isCollapsibleSubviewCollapsed(),
                                                 kFilterHiddenKey);
                                         }));
    _observers.append(center.addObserver(ZVOfInterestFilterControllerDidResetFilters,
                                         _filterController, this,
                                         [this](const zv::Notification &) {
                                             filterControllerDidResetFilters(true);
                                         }));
    _observers.append(center.addObserver(ZVSearchBarControllerDidResetFilter, _searchBar, this,
                                         [this](const zv::Notification &) {
                                             filterControllerDidResetFilters(false);
                                         }));
}

// --- source list ---------------------------------------------------------------------------

void ZVOfInterestController::addItems(QList<SourceItemPtr> &items)
{
    items.append(_ofInterestSourceGroupItem);
}

SourceItemPtr ZVOfInterestController::ofInterestSourceGroupItem() const
{
    return _ofInterestSourceGroupItem;
}

SourceItemPtr ZVOfInterestController::releaseSourceItem() const
{
    return _ofInterestSourceGroupItem->releaseSourceItem();
}

SourceItemPtr ZVOfInterestController::chartSourceItem() const
{
    return _ofInterestSourceGroupItem->chartSourceItem();
}

qint64 ZVOfInterestController::badgeCount(bool releases) const
{
    const qint64 type = defaults().integerForKey(kBadgeTypeKey);
    if (type == 0)
        return countUsingTemplate(releases ? QStringLiteral("unviewedReleasesOfInterest")
                                           : QStringLiteral("unviewedChartsOfInterest"));
    if (type == 1)
        return countUsingTemplate(releases ? QStringLiteral("unplayedReleasesOfInterest")
                                           : QStringLiteral("unplayedChartsOfInterest"));
    return -1;
}

void ZVOfInterestController::updateDockTile()
{
    const qint64 releases = badgeCount(true);
    const qint64 charts = badgeCount(false);
    const qint64 sum = releases < 0 || charts < 0 ? 0 : releases + charts;
    if (_services.setDockBadge)
        _services.setDockBadge(sum);
}

void ZVOfInterestController::redrawSourceList()
{
    releaseSourceItem()->setStatusValue(releaseSourceItem()->statusValue());
    chartSourceItem()->setStatusValue(chartSourceItem()->statusValue());
}

QWidget *ZVOfInterestController::viewForItem(SourceItem *item)
{
    ZVView *view = nullptr;
    if (item == releaseSourceItem().get())
        view = releasesOfInterestView();
    else if (item == chartSourceItem().get())
        view = chartsOfInterestView();
    if (!view)
        return nullptr;
    openContext();
    setView(view);
    if (!defaults().boolForKey(kHasSeenOfInterestKey))
        update(this);
    return view;
}

QWidget *ZVOfInterestController::accessoryView() const
{
    return isReleasesScreen() ? _collapseButton.data() : nullptr;
}

void ZVOfInterestController::makeActive()
{
    if (isReleasesScreen())
        _releasesOfInterestTableView->setFocus(Qt::OtherFocusReason);
    else if (isChartsScreen())
        _chartsOfInterestTableView->setFocus(Qt::OtherFocusReason);
}

bool ZVOfInterestController::isReleasesScreen() const
{
    return view() && view() == _releasesOfInterestView;
}

bool ZVOfInterestController::isChartsScreen() const
{
    return view() && view() == _chartsOfInterestView;
}

bool ZVOfInterestController::onScreen() const
{
    return isViewOnScreen();
}

void ZVOfInterestController::viewDidMoveToSuperview(ZVView *view)
{
    if (!view || !view->parentWidget())
        return;
    // The divider between list and pane starts at the middle, once the screen has a size.
    ZVSplitView *split = view == _releasesOfInterestView ? _releasesSplitView : _chartsSplitView;
    if (!split->property("zvDividerPlaced").toBool()) {
        QPointer<ZVSplitView> guarded(split);
        QTimer::singleShot(0, this, [guarded] {
            if (!guarded || guarded->height() <= 0)
                return;
            const int half = (guarded->height() - guarded->handleWidth()) / 2;
            guarded->setSizes({half, half});
            guarded->setProperty("zvDividerPlaced", true);
        });
    }
    ZVController::viewDidMoveToSuperview(view);
    updateStatusForView(view);
}

// --- commands ------------------------------------------------------------------------------

std::optional<QString> ZVOfInterestController::promptForPassword(const QString &message,
                                                                 const QString &information,
                                                                 bool failed)
{
    if (_prompting)
        return std::nullopt;
    _prompting = true;
    std::optional<QString> password
        = _services.passwordPrompt
              ? _services.passwordPrompt(message, information, failed)
              : ZVLoginDetailsController::sharedInstance().passwordByPromptingWithMessage(
                    message, information, failed);
    _prompting = false;
    return password;
}

void ZVOfInterestController::update(QObject *sender)
{
    if (!defaults().boolForKey(kHasSeenOfInterestKey)) {
        defaults().setBool(true, kHasSeenOfInterestKey);
        scheduleOfInterestRobotTimer();
    }
    QPointer<QObject> from(sender);
    QTimer::singleShot(0, this, [this, from] { runOfInterestRobot(from); });
}

void ZVOfInterestController::runOfInterestRobot(QObject *sender)
{
    Q_UNUSED(sender)
    if (defaults().boolForKey(kHasSeenOfInterestKey)) {
        const std::optional<QString> password = promptForPassword(
            tr("Trackmoor account details required"),
            tr("The \"Of Interest\" feature requires you to enter your Trackmoor account details "
               "so that it can access your previously purchased items."),
            false);
        if (password) {
            runOfInterestRobotWithPassword(*password);
            return;
        }
    }
    // No run now: the periodic check waits one interval before asking again. The last run
    // time stays, so the next run still starts where the last good one ended.
    defaults().setObject(now(), kLastCheckTimeKey);
}

void ZVOfInterestController::runOfInterestRobotWithPassword(const QString &password)
{
    if (ofInterestRobotIsRunning() || !_services.enqueue)
        return;
    const QString user = defaults().stringForKey(QStringLiteral("trackmoorUsername"));
    ZVOfInterestRobotRun run = _services.makeRobot ? _services.makeRobot(user, password)
                                                   : makeUpdateRobot(store(), user, password);
    if (!run.operation)
        return;
    _ofInterestRobot = std::move(run);
    _services.enqueue(_ofInterestRobot.operation);
}

bool ZVOfInterestController::ofInterestRobotIsRunning() const
{
    return _ofInterestRobot.operation && _ofInterestRobot.hasEnded && !_ofInterestRobot.hasEnded();
}

void ZVOfInterestController::runIndexRobot()
{
    if (ofInterestRobotIsRunning() || !_services.enqueue)
        return;
    if (_ofInterestIndexRobot && _ofInterestIndexRobot->isExecuting())
        _ofInterestIndexRobot->cancel();
    zv::OperationPtr robot;
    if (_services.makeIndexRobot)
        robot = _services.makeIndexRobot(this);
    else if (store())
        robot = std::make_shared<ZVOfInterestIndexRobot>(this, *store());
    if (!robot)
        return;
    _ofInterestIndexRobot = robot;
    _services.enqueue(robot);
}

void ZVOfInterestController::ofInterestIndexRobotDidFinish(ZVOfInterestIndexRobot *robot)
{
    Q_UNUSED(robot)
    if (_filterController)
        _filterController->reloadData();
}

void ZVOfInterestController::resetLastUpdateTime(QObject *sender)
{
    Q_UNUSED(sender)
    defaults().removeObjectForKey(kLastRunTimeKey);
    defaults().removeObjectForKey(kLastCheckTimeKey);
}

void ZVOfInterestController::showManager(QObject *sender)
{
    ZVOfInterestManagerController::sharedInstance().showWindow(sender);
}

void ZVOfInterestController::ofInterestRobotDidStart()
{
    _ofInterestSourceGroupItem->setStatusType(SourceItem::kStatusBusy);
}

void ZVOfInterestController::ofInterestRobotDidFinish()
{
    _ofInterestSourceGroupItem->setStatusType(SourceItem::kStatusCount);
    redrawSourceList();
    const zv::Error error = _ofInterestRobot.error ? _ofInterestRobot.error() : zv::Error();
    if (!error) {
        runIndexRobot();
        return;
    }
    const ZVMessage message = error.userInfoValue(ZVMessageErrorKey).value<ZVMessage>();
    if (error.code() == ZVErrorCode::Login
        && message.displayHeader() == QLatin1String("Invalid Login")) {
        const std::optional<QString> password
            = promptForPassword(tr("Failed to log in to Trackmoor"),
                                tr("Check that your account details are correct."), true);
        if (password)
            runOfInterestRobotWithPassword(*password);
        return;
    }
    presentError(error);
}

void ZVOfInterestController::checkForUpdates()
{
    // A tick inside the modal prompt waits for the prompt's answer.
    if (ofInterestRobotIsRunning() || _prompting
        || ZVLoginDetailsController::sharedInstance().inProgress())
        return;
    const qint64 interval = defaults().integerForKey(kCheckIntervalKey);
    if (interval != 0 && interval != 1)
        return;
    QDateTime last = defaults().objectForKey(kLastRunTimeKey).toDateTime();
    const QDateTime checked = defaults().objectForKey(kLastCheckTimeKey).toDateTime();
    if (checked.isValid() && (!last.isValid() || checked > last))
        last = checked;
    if (last.isValid()) {
        const QDateTime due = interval == 0 ? last.addSecs(3600) : last.toLocalTime().addDays(1);
        if (!(due < now()))
            return;
    }
    runOfInterestRobot(this);
}

void ZVOfInterestController::purgeItems()
{
    const qint64 interval = defaults().integerForKey(kRemoveIntervalKey);
    const QDateTime local = now().toLocalTime();
    QDateTime cutOff;
    if (interval == 0)
        cutOff = local.addDays(-1);
    else if (interval == 1)
        cutOff = local.addDays(-7);
    else if (interval == 2)
        cutOff = local.addMonths(-1);
    else
        return;
    zv::ManagedObjectContext *main = openContext();
    if (!main)
        return;
    const zv::Predicate old
        = zv::Predicate::compare(QStringLiteral("dateAdded"), zv::Predicate::Operator::Less,
                                 cutOff.toUTC());
    bool deleted = false;
    for (const QString &entity : {kControllerReleaseEntity, kControllerChartEntity}) {
        const QList<zv::ManagedObjectPtr> rows = ZVExtensions::fetchForEntity(*main, entity, old);
        ZVExtensions::removeManagedObjects(*main, rows);
        deleted = deleted || !rows.isEmpty();
    }
    if (!deleted)
        return;
    // Saved at once (under the coordinator's lock), so no later robot save collides with
    // the deletions; the lists, badges and dock follow.
    saveMainContext();
    redrawSourceList();
    updateDockTile();
}

void ZVOfInterestController::scheduleOfInterestRobotTimer()
{
    const qint64 interval = defaults().integerForKey(kCheckIntervalKey);
    if (interval == 0 || interval == 1) {
        if (_ofInterestUpdateTimer)
            return;
        _ofInterestUpdateTimer = new QTimer(this);
        _ofInterestUpdateTimer->setInterval(60 * 1000);
        connect(_ofInterestUpdateTimer, &QTimer::timeout, this, [this] { checkForUpdates(); });
        _ofInterestUpdateTimer->start();
    } else if (interval == 2) {
        delete _ofInterestUpdateTimer;
    }
}

void ZVOfInterestController::scheduleOfInterestPurgeTimer()
{
    const qint64 interval = defaults().integerForKey(kRemoveIntervalKey);
    if (interval >= 0 && interval <= 2) {
        if (_ofInterestPurgeTimer)
            return;
        _ofInterestPurgeTimer = new QTimer(this);
        _ofInterestPurgeTimer->setInterval(3600 * 1000);
        connect(_ofInterestPurgeTimer, &QTimer::timeout, this, [this] { purgeItems(); });
        _ofInterestPurgeTimer->start();
    } else if (interval == 3) {
        delete _ofInterestPurgeTimer;
    }
}

void ZVOfInterestController::configurationDidLoad()
{
    if (defaults().boolForKey(kHasSeenOfInterestKey)) {
        QTimer::singleShot(0, this, [this] { checkForUpdates(); });
        scheduleOfInterestRobotTimer();
    }
    QTimer::singleShot(0, this, [this] { whenStoreOpen([this] { purgeItems(); }); });
    scheduleOfInterestPurgeTimer();
    if (_screensBuilt)
        loadSelection();
    else
        _selectionPending = true;
}

void ZVOfInterestController::applicationFinishedLaunching()
{
    if (store() && store()->isOpeningInBackground()) {
        // The counts are there once the store is open.
        store()->whenOpen(this, [this] {
            openContext();
            updateDockTile();
            redrawSourceList();
        });
        return;
    }
    updateDockTile();
}

void ZVOfInterestController::whenStoreOpen(std::function<void()> fn)
{
    if (ZVStoreStack *stack = store())
        stack->whenOpen(this, std::move(fn));
    else
        fn();
}

void ZVOfInterestController::applicationWillTerminate()
{
    // Screens never shown keep the selections saved before.
    if (!_screensBuilt)
        return;
    const auto store = [this](ZVPlayerContentProvider *rows, const QString &key) {
        const QVariantList selected = rows->selectedObjects();
        if (selected.isEmpty())
            defaults().removeObjectForKey(key);
        else
            defaults().setInteger(ofInterestIdentifierOf(ofInterestRowOf(selected.first())), key);
    };
    store(_releasesOfInterestController.get(), kSelectedReleaseKey);
    store(_chartsOfInterestController.get(), kSelectedChartKey);
}

// --- changes of the local store ------------------------------------------------------------

void ZVOfInterestController::managedObjectContextDidChange(const zv::Notification &notification)
{
    bool listsChanged = false;
    bool criteriaChanged = false;
    const auto visit = [&](const QString &key, bool inserted, bool deleted) {
        for (const QVariant &value : notification.userInfo.value(key).toList()) {
            const zv::ManagedObjectPtr object = ofInterestRowOf(value);
            if (!object)
                continue;
            const QString entity = object->entityName();
            if (entity == kControllerReleaseEntity || entity == kControllerChartEntity)
                listsChanged = true;
            else if (kCriteriaEntities.contains(entity))
                criteriaChanged = true;
            Q_UNUSED(inserted)
            Q_UNUSED(deleted)
        }
    };
    visit(zv::kInsertedObjectsKey, true, false);
    visit(zv::kUpdatedObjectsKey, false, false);
    // Deleted rows count as list changes too, so the badges follow deletions at once.
    visit(zv::kDeletedObjectsKey, false, true);

    if (criteriaChanged) {
        zv::NotificationCenter::defaultCenter().post(ZVOfInterestMatchCriteriaDidChange, this);
        runIndexRobot();
    }
    if (criteriaChanged && _screensBuilt)
        forgetListedRelevance();
    if (listsChanged) {
        redrawSourceList();
        updateDockTile();
    }
}

// --- menus ---------------------------------------------------------------------------------

namespace {

QAction *actionWithTag(QMenu *menu, int tag)
{
    for (QAction *action : menu->actions()) {
        bool ok = false;
        if (action->property(ZVOfInterestController::kTagProperty).toInt(&ok) == tag && ok)
            return action;
    }
    return nullptr;
}

} // namespace

void ZVOfInterestController::addTaggedEntries(QMenu *menu)
{
    if (!menu)
        return;
    const char *const titles[] = {QT_TR_NOOP("Add Artist"),    QT_TR_NOOP("Add Label"),
                                  QT_TR_NOOP("Add Genre"),     QT_TR_NOOP("Remove Artist"),
                                  QT_TR_NOOP("Remove Label"),  QT_TR_NOOP("Remove Genre")};
    for (int tag = 0; tag < 6; ++tag) {
        if (tag == 3)
            menu->addSeparator();
        QMenu *submenu = menu->addMenu(tr(titles[tag]));
        submenu->menuAction()->setProperty(kTagProperty, tag);
        submenu->menuAction()->setEnabled(false);
    }
    menu->addSeparator();
    QAction *addAll = menu->addAction(tr("Add All to Of Interest"));
    addAll->setProperty(kTagProperty, 10);
    addAll->setEnabled(false);
    QAction *removeAll = menu->addAction(tr("Remove All from Of Interest"));
    removeAll->setProperty(kTagProperty, 11);
    removeAll->setEnabled(false);
}

void ZVOfInterestController::menuNeedsUpdate(QMenu *menu)
{
    if (!menu)
        return;
    if (!actionWithTag(menu, 0) && !actionWithTag(menu, 10))
        addTaggedEntries(menu);
    updateMainMenu(menu);
}

void ZVOfInterestController::updateMainMenu(QMenu *menu)
{
    if (!menu)
        return;
    if (QAction *update = actionWithTag(menu, 8))
        update->setEnabled(!ofInterestRobotIsRunning());

    auto *table = dynamic_cast<ZVTableView *>(zv::ResponderChain::firstResponder());
    const int tags[] = {0, 1, 2, 3, 4, 5, 10, 11};
    if (!table || table == _chartsOfInterestTableView) {
        for (int tag : tags)
            if (QAction *entry = actionWithTag(menu, tag))
                entry->setEnabled(false);
        return;
    }
    QList<ZVItemPtr> items;
    for (const ZVObjectPtr &object : table->selectedItems())
        if (const auto item = std::dynamic_pointer_cast<ZVItem>(object))
            items.append(item);

    using Fill = void (*)(QMenu *, const QList<ZVItemPtr> &, zv::Responder *);
    const Fill fills[] = {&ZVOfInterestUtils::updateAddArtistMenu,
                          &ZVOfInterestUtils::updateAddLabelMenu,
                          &ZVOfInterestUtils::updateAddGenreMenu,
                          &ZVOfInterestUtils::updateRemoveArtistMenu,
                          &ZVOfInterestUtils::updateRemoveLabelMenu,
                          &ZVOfInterestUtils::updateRemoveGenreMenu};
    for (int tag = 0; tag < 6; ++tag) {
        QAction *entry = actionWithTag(menu, tag);
        if (!entry || !entry->menu())
            continue;
        fills[tag](entry->menu(), items, this);
        entry->setEnabled(!entry->menu()->actions().isEmpty());
    }
    const auto setAll = [this, menu](int tag, const QList<ZVObjectPtr> &objects, bool add) {
        QAction *entry = actionWithTag(menu, tag);
        if (!entry)
            return;
        entry->disconnect(this);
        if (objects.isEmpty()) {
            entry->setEnabled(false);
            return;
        }
        QVariantList list;
        for (const ZVObjectPtr &object : objects)
            list.append(zvObjectVariant(object));
        entry->setData(list);
        entry->setEnabled(true);
        connect(entry, &QAction::triggered, this, [this, entry, add] {
            if (add)
                addItemsOfInterest(entry);
            else
                removeItemsOfInterest(entry);
        });
    };
    setAll(10, ZVItemState::allNoneOfInterestItemsForItems(items), true);
    setAll(11, ZVItemState::allOfInterestItemsForItems(items), false);
}

void ZVOfInterestController::addItemsOfInterest(QObject *sender)
{
    auto *entry = qobject_cast<QAction *>(sender);
    if (!entry || !store())
        return;
    for (const QVariant &value : entry->data().toList()) {
        if (const auto performer = zvObjectFromVariant<ZVPerformer>(value))
            ZVOfInterestUtils::addPerformers({performer}, false, *store());
        else if (const auto label = zvObjectFromVariant<ZVLabel>(value))
            ZVOfInterestUtils::addLabels({label}, false, *store());
        else if (const auto genre = zvObjectFromVariant<ZVGenre>(value))
            ZVOfInterestUtils::addGenres({genre}, false, *store());
    }
    saveMainContext();
}

void ZVOfInterestController::removeItemsOfInterest(QObject *sender)
{
    auto *entry = qobject_cast<QAction *>(sender);
    if (!entry || !store())
        return;
    for (const QVariant &value : entry->data().toList()) {
        if (const auto performer = zvObjectFromVariant<ZVPerformer>(value))
            ZVOfInterestUtils::removePerformers({performer}, false, *store());
        else if (const auto label = zvObjectFromVariant<ZVLabel>(value))
            ZVOfInterestUtils::removeLabels({label}, false, *store());
        else if (const auto genre = zvObjectFromVariant<ZVGenre>(value))
            ZVOfInterestUtils::removeGenres({genre}, false, *store());
    }
    saveMainContext();
}

namespace {

const QStringList kSingleEntryActions{
    QStringLiteral("addPerformerToOfInterest:"),    QStringLiteral("addLabelToOfInterest:"),
    QStringLiteral("addGenreToOfInterest:"),        QStringLiteral("removePerformerFromOfInterest:"),
    QStringLiteral("removeLabelFromOfInterest:"),   QStringLiteral("removeGenreFromOfInterest:")};

} // namespace

bool ZVOfInterestController::respondsToAction(const QString &action) const
{
    return kSingleEntryActions.contains(action) || action == QLatin1String("delete:")
           || action == QLatin1String("filter:") || ZVController::respondsToAction(action);
}

bool ZVOfInterestController::performAction(const QString &action, QObject *sender)
{
    const int index = int(kSingleEntryActions.indexOf(action));
    if (index >= 0) {
        auto *entry = qobject_cast<QAction *>(sender);
        if (!entry || !store())
            return true;
        const QVariant value = entry->data();
        switch (index) {
        case 0:
            ZVOfInterestUtils::addPerformers({zvObjectFromVariant<ZVPerformer>(value)}, true, *store());
            break;
        case 1:
            ZVOfInterestUtils::addLabels({zvObjectFromVariant<ZVLabel>(value)}, true, *store());
            break;
        case 2:
            ZVOfInterestUtils::addGenres({zvObjectFromVariant<ZVGenre>(value)}, true, *store());
            break;
        case 3:
            ZVOfInterestUtils::removePerformers({zvObjectFromVariant<ZVPerformer>(value)}, true,
                                                *store());
            break;
        case 4:
            ZVOfInterestUtils::removeLabels({zvObjectFromVariant<ZVLabel>(value)}, true, *store());
            break;
        default:
            ZVOfInterestUtils::removeGenres({zvObjectFromVariant<ZVGenre>(value)}, true, *store());
            break;
        }
        return true;
    }
    if (action == QLatin1String("delete:")) {
        deleteSelection(sender);
        return true;
    }
    if (action == QLatin1String("filter:")) {
        filter(sender);
        return true;
    }
    return ZVController::performAction(action, sender);
}

// --- screens -------------------------------------------------------------------------------

ZVPlayerContentProvider *ZVOfInterestController::releasesOfInterestController() const
{
    return screens()._releasesOfInterestController.get();
}

ZVPlayerContentProvider *ZVOfInterestController::chartsOfInterestController() const
{
    return screens()._chartsOfInterestController.get();
}

const ZVOfInterestController &ZVOfInterestController::screens() const
{
    if (!_screensBuilt)
        const_cast<ZVOfInterestController *>(this)->buildScreens();
    return *this;
}

void ZVOfInterestController::buildScreens()
{
    _screensBuilt = true;
    buildReleasesScreen();
    buildChartsScreen();
    for (ZVTableView *table : {_releasesOfInterestTableView.data(), _chartsOfInterestTableView.data()}) {
        table->setTableDelegate(this);
        table->setEventDelegate(this);
        table->setHighlightItemsInCrate(true);
        table->setHighlightItemsPurchased(true);
        table->setHighlightItemsRestricted(true);
        table->setHeaderImageNamed(QStringLiteral("viewed_header"), kViewedColumn);
        table->setHeaderImageNamed(QStringLiteral("played_header_16"), kPlayedColumn);
    }
    setStoreStack(_services.store);
    // Relevance worked out while the list was not there may be out of date.
    forgetListedRelevance();

    const auto status = [this](bool releases) {
        updateStatusForView(releases ? _releasesOfInterestView : _chartsOfInterestView);
    };
    connect(_releasesOfInterestController.get(), &zv::ArrayController::arrangedObjectsChanged,
            this, [status] { status(true); });
    connect(_chartsOfInterestController.get(), &zv::ArrayController::arrangedObjectsChanged, this,
            [status] { status(false); });
    connect(_releasesOfInterestController.get(), &zv::ArrayController::selectionIndexesChanged,
            this, [this] { releaseOfInterestSelectionChange(); });
    connect(_chartsOfInterestController.get(), &zv::ArrayController::selectionIndexesChanged,
            this, [this] { chartOfInterestSelectionChange(); });
    observeScreens();
    if (std::exchange(_selectionPending, false))
        loadSelection();
}

void ZVOfInterestController::buildReleasesScreen()
{
    _releasesOfInterestView = new ZVView;
    _releasesOfInterestView->setObjectName(QStringLiteral("releasesOfInterestView"));
    auto *layout = new QVBoxLayout(_releasesOfInterestView);
    layout->setContentsMargins(0, 0, 0, 0);

    _filterSplitView = new ZVSplitView(Qt::Horizontal, _releasesOfInterestView);
    _releasesSplitView = new ZVSplitView(Qt::Vertical, _filterSplitView);
    for (ZVSplitView *split : {_filterSplitView, _releasesSplitView})
        split->setDividerThickness(ZVSplitView::kThickDividerThickness);
    _releasesOfInterestController = ZVPlayerContentProvider::withContent({});
    _releasesOfInterestController->setPrefix(QStringLiteral("object"));
    _releasesOfInterestController->setSortDescriptors(
        {{QStringLiteral("dateAdded"), false, zv::SortComparison::Compare}});
    _releasesFeed = new ZVManagedObjectFeed(_releasesOfInterestController.get(), this);
    _releasesFeed->setEntityName(kControllerReleaseEntity);
    _releasesOfInterestTableView = makeTable(_releasesSplitView, _releasesOfInterestController.get());
    ZVTableView *table = _releasesOfInterestTableView;
    addStatusColumns(table);
    table->addColumn({QStringLiteral("Release Name"), tr("Release Name"),
                      QStringLiteral("object.name"), {}, new ZVStandardTextCell, 220, 20, false,
                      Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("object.name")});
    table->addColumn({QStringLiteral("Artist"), tr("Artist"), QStringLiteral("object"), {},
                      plainPerformerCell(), 170});
    // Names as plain text: the rows lead to their panes, not to the browser.
    auto *label = new ZVLabelCell;
    label->setTrackText(false);
    table->addColumn({QStringLiteral("Label"), tr("Label"), QStringLiteral("object.label"), {},
                      label, 140, 20, false, Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("object.label.name")});
    table->addColumn({QStringLiteral("Added"), tr("Added"), QStringLiteral("dateAdded"), {},
                      new ZVStandardTextCell, 90, 20, false, Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("dateAdded")});

    _releaseDetailContentView = new QWidget(_releasesSplitView);
    auto *detailLayout = new QVBoxLayout(_releaseDetailContentView);
    detailLayout->setContentsMargins(0, 0, 2, 0);
    _releaseDetailController = new ZVReleaseDetailController(this);
    detailLayout->addWidget(_releaseDetailController->view());
    _releasesSplitView->addWidget(table);
    _releasesSplitView->addWidget(_releaseDetailContentView);
    _releasesSplitView->setStretchFactor(0, 1);
    _releasesSplitView->setStretchFactor(1, 1);

    _filterContainerView = new QWidget(_filterSplitView);
    auto *filterLayout = new QVBoxLayout(_filterContainerView);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    _filterController = new ZVOfInterestFilterController(this);
    _filterController->setContentController(_releasesOfInterestController.get());
    _filterController->setFilterType(0);
    connect(_filterController, &ZVOfInterestFilterController::filterDidChange, this,
            [this] { releasesFilterDidChange(); });
    filterLayout->addWidget(_filterController->view());
    _filterSplitView->addWidget(_releasesSplitView);
    _filterSplitView->addWidget(_filterContainerView);
    _filterSplitView->setCollapsibleSubviewIndex(1);
    _filterSplitView->setStretchFactor(0, 1);
    _filterSplitView->setStretchFactor(1, 0);
    _filterSplitView->setSizes({600, 200});
    layout->addWidget(_filterSplitView);

    // The bottom bar's image button that shows or hides the filter.
    auto *collapse = new ZVTexturedButton;
    collapse->setIcon(
        QIcon(QPixmap::fromImage(zvImageNamed(QStringLiteral("ofinterest_filter_toggle_16")))));
    collapse->setIconSize(QSize(16, 16));
    collapse->setFixedSize(28, 20);
    collapse->setControlSize(ZVControlSize::Small);
    collapse->setToolTip(tr("Show or hide the filter"));
    collapse->setAccessibleName(collapse->toolTip());
    _collapseButton = collapse;
    connect(_collapseButton, &QAbstractButton::clicked, this,
            [this] { toggleCollapseReleaseOfInterestFilter(_collapseButton); });
    if (_filterSplitView->isCollapsibleSubviewCollapsed() != defaults().boolForKey(kFilterHiddenKey))
        _filterSplitView->toggleCollapse();
}

void ZVOfInterestController::buildChartsScreen()
{
    _chartsOfInterestView = new ZVView;
    _chartsOfInterestView->setObjectName(QStringLiteral("chartsOfInterestView"));
    auto *layout = new QVBoxLayout(_chartsOfInterestView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _chartsOfInterestController = ZVPlayerContentProvider::withContent({});
    _chartsOfInterestController->setPrefix(QStringLiteral("object"));
    _chartsOfInterestController->setSortDescriptors(
        {{QStringLiteral("dateAdded"), false, zv::SortComparison::Compare}});
    _chartsFeed = new ZVManagedObjectFeed(_chartsOfInterestController.get(), this);
    _chartsFeed->setEntityName(kControllerChartEntity);

    _searchBar = new ZVSearchBarController(this);
    _searchBar->setArrayController(_chartsOfInterestController.get());
    _searchBar->setSearchType(2);
    _searchBar->setPrefix(QStringLiteral("object"));
    layout->addWidget(_searchBar->view());

    _chartsSplitView = new ZVSplitView(Qt::Vertical, _chartsOfInterestView);
    _chartsSplitView->setDividerThickness(ZVSplitView::kThickDividerThickness);
    _chartsOfInterestTableView = makeTable(_chartsSplitView, _chartsOfInterestController.get());
    ZVTableView *table = _chartsOfInterestTableView;
    addStatusColumns(table);
    table->addColumn({QStringLiteral("Chart Name"), tr("Chart Name"), QStringLiteral("object.name"),
                      {}, new ZVStandardTextCell, 240, 20, false, Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("object.name")});
    table->addColumn({QStringLiteral("Artist"), tr("Artist"), QStringLiteral("object"), {},
                      plainPerformerCell(), 170});
    table->addColumn({QStringLiteral("Added"), tr("Added"), QStringLiteral("dateAdded"), {},
                      new ZVStandardTextCell, 90, 20, false, Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("dateAdded")});
    _searchBar->setRelativeView(table);

    _chartDetailContentView = new QWidget(_chartsSplitView);
    auto *detailLayout = new QVBoxLayout(_chartDetailContentView);
    detailLayout->setContentsMargins(0, 0, 2, 0);
    _chartDetailController = new ZVChartDetailController(this);
    detailLayout->addWidget(_chartDetailController->view());
    _chartsSplitView->addWidget(table);
    _chartsSplitView->addWidget(_chartDetailContentView);
    _chartsSplitView->setStretchFactor(0, 1);
    _chartsSplitView->setStretchFactor(1, 1);
    layout->addWidget(_chartsSplitView, 1);
}

void ZVOfInterestController::updateStatusForView(ZVView *view)
{
    if (!view || view != this->view() || !view->parentWidget())
        return;
    const bool releases = view == _releasesOfInterestView;
    const qsizetype count = releases ? _releasesOfInterestController->arrangedCount()
                                     : _chartsOfInterestController->arrangedCount();
    if (count == 0)
        setStatus(QString());
    else if (releases)
        setStatus(count == 1 ? tr("%1 Release Of Interest").arg(count)
                             : tr("%1 Releases Of Interest").arg(count));
    else
        setStatus(count == 1 ? tr("%1 Chart Of Interest").arg(count)
                             : tr("%1 Charts Of Interest").arg(count));
}

void ZVOfInterestController::updatePlayedColumn()
{
    if (!view() || !view()->window())
        return;
    ZVListSupport::redrawColumn(isReleasesScreen() ? _releasesOfInterestTableView.data()
                                                   : _chartsOfInterestTableView.data(),
                                kPlayedColumn);
}

void ZVOfInterestController::releaseOfInterestSelectionChange()
{
    const QVariantList selected = _releasesOfInterestController->selectedObjects();
    if (selected.isEmpty())
        return;
    const zv::ManagedObjectPtr row = ofInterestRowOf(selected.first());
    const ZVReleasePtr release = row ? zvObjectFromVariant<ZVRelease>(row->valueForKey("object"))
                                     : nullptr;
    if (!release)
        return;
    if (_selectedRelease && quint64(_selectedRelease->identifier()) == quint64(release->identifier()))
        return;
    _selectedRelease = release;
    _releaseDetailController->setReleaseInfo(release);
    if (!row->valueForKey("viewed").toBool()) {
        // Left unsaved: the next save of the main context takes it along.
        row->setValue(true, "viewed");
        updatePlayedColumn();
    }
}

void ZVOfInterestController::releasesFilterDidChange()
{
    if (!_selectedRelease)
        return;
    const quint64 shown = quint64(_selectedRelease->identifier());
    for (const QVariant &value : _releasesOfInterestController->arrangedObjects()) {
        const zv::ManagedObjectPtr row = ofInterestRowOf(value);
        if (row && quint64(row->valueForKey("identifier").toLongLong()) == shown)
            return;
    }
    // Hidden by the filter: the pane empties. It keeps the release, so that Reset selects its
    // row again, which shows it anew.
    _releaseDetailController->clear();
    _selectedRelease.reset();
}

void ZVOfInterestController::chartOfInterestSelectionChange()
{
    const QVariantList selected = _chartsOfInterestController->selectedObjects();
    if (selected.isEmpty())
        return;
    const zv::ManagedObjectPtr row = ofInterestRowOf(selected.first());
    const ZVChartPtr chart = row ? zvObjectFromVariant<ZVChart>(row->valueForKey("object")) : nullptr;
    if (!chart)
        return;
    if (_selectedChart && quint64(_selectedChart->identifier()) == quint64(chart->identifier()))
        return;
    _selectedChart = chart;
    _chartDetailController->setChart(chart);
    if (!row->valueForKey("viewed").toBool()) {
        row->setValue(true, "viewed");
        updatePlayedColumn();
    }
}

void ZVOfInterestController::playerStateDidChange()
{
    zv::ManagedObjectContext *main = context();
    const ZVTrackPtr track = ZVListSupport::currentTrack();
    if (!main || !track)
        return;
    bool found = false;
    if (const ZVChartPtr chart = track->chart()) {
        if (const zv::ManagedObjectPtr row = ZVExtensions::fetchFirstFor(
                *main, chart->identifier(), QStringLiteral("chartOfInterestForIdentifier"))) {
            row->setValue(true, "played");
            found = true;
        }
    }
    if (const ZVReleasePtr release = track->releaseInfo()) {
        if (const zv::ManagedObjectPtr row = ZVExtensions::fetchFirstFor(
                *main, release->identifier(), QStringLiteral("releaseOfInterestForIdentifier"))) {
            row->setValue(true, "played");
            found = true;
        }
    }
    if (!found)
        return;
    saveMainContext();
    updatePlayedColumn();
    redrawSourceList();
    updateDockTile();
}

void ZVOfInterestController::markAll(ZVPlayerContentProvider *rows, ZVTableView *table,
                                     const char *key)
{
    context(); // the lists follow the store's rows
    for (const QVariant &value : rows->arrangedObjects())
        if (const zv::ManagedObjectPtr row = ofInterestRowOf(value))
            row->setValue(true, QString::fromLatin1(key));
    table->viewport()->update();
    saveMainContext();
}

void ZVOfInterestController::markAllReleasesOfInterestAsViewed()
{
    screens();
    markAll(_releasesOfInterestController.get(), _releasesOfInterestTableView, "viewed");
}

void ZVOfInterestController::markAllReleasesOfInterestAsPlayed()
{
    screens();
    markAll(_releasesOfInterestController.get(), _releasesOfInterestTableView, "played");
}

void ZVOfInterestController::markAllChartsOfInterestAsViewed()
{
    screens();
    markAll(_chartsOfInterestController.get(), _chartsOfInterestTableView, "viewed");
}

void ZVOfInterestController::markAllChartsOfInterestAsPlayed()
{
    screens();
    markAll(_chartsOfInterestController.get(), _chartsOfInterestTableView, "played");
}

void ZVOfInterestController::selectRow(ZVPlayerContentProvider *rows, ZVTableView *table,
                                       qsizetype index)
{
    rows->setSelectionIndex(index);
    if (index >= 0 && table->model())
        table->scrollTo(table->model()->index(int(index), 0));
}

void ZVOfInterestController::removeSelectedItems(ZVTableView *table)
{
    const bool releases = table && table == _releasesOfInterestTableView;
    if (!table || (!releases && table != _chartsOfInterestTableView))
        return;
    ZVPlayerContentProvider *rows = releases ? _releasesOfInterestController.get()
                                             : _chartsOfInterestController.get();
    const QList<qsizetype> selection = rows->selectionIndexes();
    if (selection.isEmpty())
        return;
    zv::ManagedObjectContext *main = context();
    if (!main)
        return;
    for (const QVariant &value : rows->selectedObjects())
        if (const zv::ManagedObjectPtr row = ofInterestRowOf(value))
            main->deleteObject(row);
    rows->removeObjectsAtArrangedObjectIndexes(selection);
    saveMainContext();

    const qsizetype left = rows->arrangedCount();
    const qsizetype first = selection.first();
    if (left == 0) {
        if (releases) {
            _releaseDetailController->clear();
            _selectedRelease.reset();
        } else {
            _chartDetailController->clear();
            _selectedChart.reset();
        }
    } else if (first < left) {
        selectRow(rows, table, first);
    } else if (first == left) {
        selectRow(rows, table, left - 1);
    }
    redrawSourceList();
    updateDockTile();
}

bool ZVOfInterestController::tableKeyDown(QKeyEvent *event, ZVTableView *table)
{
    if (!event
        || (event->text().isEmpty() && event->key() != Qt::Key_Delete
            && event->key() != Qt::Key_Backspace))
        return false;
    const int key = event->key();
    const QChar first = event->text().isEmpty() ? QChar() : event->text().at(0);
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace || first == QChar(127)
        || first == QChar(8)) {
        removeSelectedItems(table);
        return true;
    }
    return false;
}

bool ZVOfInterestController::keyDown(QKeyEvent *event, ZVView *sender)
{
    Q_UNUSED(sender)
    auto *table = qobject_cast<ZVTableView *>(QApplication::focusWidget());
    if (table && tableKeyDown(event, table))
        return true;
    return false;
}

bool ZVOfInterestController::tableRemoveSelectedItems(ZVTableView *table)
{
    removeSelectedItems(table);
    return true;
}

void ZVOfInterestController::deleteSelection(QObject *sender)
{
    Q_UNUSED(sender)
    if (auto *table = dynamic_cast<ZVTableView *>(zv::ResponderChain::firstResponder()))
        removeSelectedItems(table);
}

QString ZVOfInterestController::tableToolTip(ZVTableView *table, const QString &columnIdentifier,
                                             int row)
{
    if (!table || !table->controller())
        return {};
    const zv::ManagedObjectPtr entry = ofInterestRowOf(table->controller()->arrangedObjectAt(row));
    if (!entry)
        return {};
    if (columnIdentifier == kViewedColumn)
        return entry->valueForKey("viewed").toBool() ? QString() : tr("Not Viewed");
    if (columnIdentifier == kPlayedColumn) {
        const auto item = zvObjectFromVariant<ZVItem>(entry->valueForKey("object"));
        if (item && ZVListSupport::currentTrack() && ZVItemState::isPlaying(*item))
            return tr("Playing");
        if (entry->valueForKey("played").toBool())
            return tr("Played");
        return tr("This item is \"Of Interest\"");
    }
    return {};
}

void ZVOfInterestController::tableWillDisplayCell(ZVTableView *table,
                                                  const QString &columnIdentifier, int row)
{
    tableViewWillDisplayCell(table, columnIdentifier, row);
}

void ZVOfInterestController::filter(QObject *sender)
{
    Q_UNUSED(sender)
    if (isReleasesScreen()) {
        if (_filterSplitView->isCollapsibleSubviewCollapsed())
            _filterSplitView->toggleCollapse();
    } else if (isChartsScreen()) {
        _searchBar->showSearchBar(this);
    }
}

void ZVOfInterestController::toggleCollapseReleaseOfInterestFilter(QObject *sender)
{
    _filterController->resetFilters(sender);
    _filterSplitView->toggleCollapse();
}

void ZVOfInterestController::filterControllerDidResetFilters(bool releases)
{
    zv::ManagedObjectContext *main = context();
    if (!main)
        return;
    const qint64 identifier
        = releases ? (_releaseDetailController->releaseInfo()
                          ? _releaseDetailController->releaseInfo()->identifier()
                          : 0)
                   : (_chartDetailController->chart() ? _chartDetailController->chart()->identifier()
                                                      : 0);
    if (!identifier)
        return;
    ZVPlayerContentProvider *rows = releases ? _releasesOfInterestController.get()
                                             : _chartsOfInterestController.get();
    ZVTableView *table = releases ? _releasesOfInterestTableView.data()
                                  : _chartsOfInterestTableView.data();
    const qsizetype index = rows->indexOfItemForIdentifier(identifier);
    if (index < 0)
        return;
    selectRow(rows, table, index);
    table->setFocus(Qt::OtherFocusReason);
}

void ZVOfInterestController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr track = ZVListSupport::currentTrack();
    if (!track)
        return;
    if (isReleasesScreen() && track->releaseInfo()) {
        const qsizetype index = _releasesOfInterestController->indexOfItemForIdentifier(
            track->releaseInfo()->identifier());
        if (index >= 0) {
            selectRow(_releasesOfInterestController.get(), _releasesOfInterestTableView, index);
            _releaseDetailController->selectTrack(track);
            return;
        }
    } else if (isChartsScreen() && track->chart()) {
        const qsizetype index
            = _chartsOfInterestController->indexOfItemForIdentifier(track->chart()->identifier());
        if (index >= 0) {
            selectRow(_chartsOfInterestController.get(), _chartsOfInterestTableView, index);
            _chartDetailController->selectTrack(track);
            return;
        }
    }
    ZVController::showDetailsOfCurrentPlayingTrack(sender ? sender : this);
}

bool ZVOfInterestController::containsItem(const ZVObjectPtr &item) const
{
    zv::ManagedObjectContext *main = context();
    if (!main || !item)
        return false;
    const auto count = [main](qint64 identifier, const char *templateName) {
        return ZVExtensions::countFor(*main, identifier, QString::fromLatin1(templateName)) > 0;
    };
    if (isReleasesScreen()) {
        if (const auto track = std::dynamic_pointer_cast<ZVTrack>(item))
            return track->releaseInfo()
                   && count(track->releaseInfo()->identifier(), "releaseOfInterestForIdentifier");
        if (const auto release = std::dynamic_pointer_cast<ZVRelease>(item))
            return count(release->identifier(), "releaseOfInterestForIdentifier");
        return false;
    }
    if (isChartsScreen()) {
        if (const auto track = std::dynamic_pointer_cast<ZVTrack>(item))
            return track->chart() && count(track->chart()->identifier(), "chartOfInterestForIdentifier");
        return false;
    }
    return false;
}

void ZVOfInterestController::forgetListedRelevance()
{
    for (const QVariant &row : _releasesOfInterestController->content())
        if (const zv::ManagedObjectPtr entry = ofInterestRowOf(row))
            if (const ZVReleasePtr release
                = zvObjectFromVariant<ZVRelease>(entry->valueForKey("object")))
                ZVItemState::setRelevance(*release, 0);
    _releasesOfInterestTableView->viewport()->update();
}

void ZVOfInterestController::loadSelection()
{
    screens();
    zv::ManagedObjectContext *main = openContext();
    const auto restore = [this, main](ZVPlayerContentProvider *rows, ZVTableView *table,
                                      const QString &key, const char *templateName) {
        if (!rows->selectionIndexes().isEmpty())
            return;
        if (!defaults().hasUserValueForKey(key)) {
            if (rows->arrangedCount() > 0)
                selectRow(rows, table, 0);
            return;
        }
        const qint64 identifier = defaults().integerForKey(key);
        const zv::ManagedObjectPtr row
            = main ? ZVExtensions::fetchFirstFor(*main, identifier, QString::fromLatin1(templateName))
                   : nullptr;
        if (!row)
            return;
        const qsizetype index = rows->indexOfContentObject(QVariant::fromValue(row));
        if (index >= 0)
            selectRow(rows, table, rows->indexOfItemForIdentifier(identifier));
    };
    restore(_releasesOfInterestController.get(), _releasesOfInterestTableView, kSelectedReleaseKey,
            "releaseOfInterestForIdentifier");
    restore(_chartsOfInterestController.get(), _chartsOfInterestTableView, kSelectedChartKey,
            "chartOfInterestForIdentifier");
}
