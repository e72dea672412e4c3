/*
 * Ties the section's rows, screens, menus and robots to one store context. Lookups go through
 * context(), which binds the change watch and the lists whenever it meets a new main context;
 * openContext() opens the store first. Changes in that context come back to
 * managedObjectContextDidChange, which redraws the badges or starts the index robot. The screens
 * are built on first demand by screens(), so code that may run earlier tests _screens, while robot
 * commands pass straight to _scheduler.
 */
#include "ZVOfInterestController.h"

#include "OfInterestChartSourceItem.h"
#include "OfInterestReleaseSourceItem.h"
#include "OfInterestResources.h"
#include "OfInterestSourceGroupItem.h"
#include "ZVChart.h"
#include "ZVChartDetailController.h"
#include "ZVExtensions.h"
#include "ZVItemState.h"
#include "ZVListSupport.h"
#include "ZVOfInterestFilterController.h"
#include "ZVOfInterestManagerController.h"
#include "ZVOfInterestMenus.h"
#include "ZVOfInterestRobot.h"
#include "ZVOfInterestScheduler.h"
#include "ZVOfInterestScreens.h"
#include "ZVOfInterestUtils.h"
#include "ZVPlayerContentProvider.h"
#include "ZVRelease.h"
#include "ZVReleaseDetailController.h"
#include "ZVSearchBarController.h"
#include "ZVSplitView.h"
#include "ZVStoreStack.h"
#include "ZVTableView.h"
#include "ZVTrack.h"
#include "ZVView.h"
#include "ZVActions.h"

#include "desktop/LauncherBadge.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/ArrayController.h"
#include "ui/Responder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <utility>

namespace {

// Rows of these entities say what to watch for. A change to one of them puts earlier relevance
// results out of date, so it starts the index robot.
const QStringList kCriteriaEntities{QStringLiteral("PerformerOfInterest"),
                                    QStringLiteral("LabelOfInterest"),
                                    QStringLiteral("GenreOfInterest")};

// Kept inside a function so that it is constructed on the first call, whatever the order in which
// other static objects are initialised.
ZVOfInterestController::Services &installedServices()
{
    static ZVOfInterestController::Services services;
    return services;
}

// Answers a null pointer when the variant holds another type; both callers test for that.
zv::ManagedObjectPtr ofInterestRowOf(const QVariant &row)
{
    return row.value<zv::ManagedObjectPtr>();
}

} // namespace

// --- creation ------------------------------------------------------------------------------

void ZVOfInterestController::installServices(Services services)
{
    installedServices() = std::move(services);
}

ZVOfInterestController &ZVOfInterestController::sharedInstance()
{
    // The instance takes a copy of the installed services, so a later installServices() does not
    // reach it. It is held by a plain pointer and not deleted, so its destructor does not run at
    // exit.
    static ZVOfInterestController *shared = new ZVOfInterestController(installedServices());
    return *shared;
}

ZVOfInterestController::ZVOfInterestController(Services services, QObject *parent)
    : ZVController(parent)
    , _services(std::move(services))
    , _menus(std::make_unique<ZVOfInterestMenus>(*this))
    , _scheduler(std::make_unique<ZVOfInterestScheduler>(*this))
{
    // Registered before the source items are made, because the icons they show come from these
    // resources.
    zvInitOfInterestResources();
    _ofInterestSourceGroupItem = std::make_shared<OfInterestSourceGroupItem>(this);
    // The default callback holds a plain pointer to the badge, which _launcherBadge owns. It is
    // therefore usable only as long as this controller lives, even if the services are copied
    // elsewhere.
    if (!_services.setDockBadge) {
        _launcherBadge = std::make_unique<zv::LauncherBadge>();
        _services.setDockBadge
            = [badge = _launcherBadge.get()](qint64 count) { badge->setCount(count); };
    }
    registerObservers();
    setStoreStack(_services.store);
}

ZVOfInterestController::~ZVOfInterestController()
{
    // Callbacks are cut off first, because several of them use _screens. The view is then let go
    // before _screens is reset, since the view shown belongs to one of the screens.
    auto &center = zv::NotificationCenter::defaultCenter();
    for (zv::ObserverToken token : std::as_const(_observers))
        center.removeObserver(token);
    _contextChanges.stop();
    setView(nullptr);
    _screens.reset();
}

void ZVOfInterestController::setStoreStack(ZVStoreStack *store)
{
    _services.store = store;
    // Unbinding first makes the context() call below see a difference and bind again, even when
    // the store is the same one as before. buildScreens() relies on this to hand the context to
    // new screens.
    bindContext(nullptr);
    // A store not opened yet is opened only when the section needs it (a screen shown, the
    // configuration loaded, a command), so that quitting early does not open it.
    context();
}

void ZVOfInterestController::setPerformersOfInterest(const QList<ZVPerformerPtr> &performers,
                                                     bool ofInterest)
{
    if (!_services.store)
        return;
    if (ofInterest)
        ZVOfInterestUtils::addPerformers(performers, true, *_services.store);
    else
        ZVOfInterestUtils::removePerformers(performers, true, *_services.store);
}

void ZVOfInterestController::bindContext(zv::ManagedObjectContext *main)
{
    // A context already bound needs no work. Null counts as bound only when nothing is being
    // watched; otherwise it goes through, so that null reaches watch() and the lists as well.
    if (main == _boundContext && (main || !_contextChanges.isWatching()))
        return;
    // Set before the screens are told, so that a call to context() made while they take the new
    // context finds it bound and does not come back in here.
    _boundContext = main;
    _contextChanges.watch(main, this,
                          [this](const zv::Notification &n) { managedObjectContextDidChange(n); });
    if (!_screens)
        return;
    _screens->forgetShownItems();
    _screens->setContext(main);
}

zv::ManagedObjectContext *ZVOfInterestController::context() const
{
    ZVStoreStack *stack = store();
    if (!stack || !stack->hasManagedObjectContext())
        return nullptr;
    zv::ManagedObjectContext *main = stack->managedObjectContext();
    // Binding happens on lookup, so a store opened elsewhere is picked up by the next caller that
    // asks for the context. The const_cast is there because const methods such as
    // countUsingTemplate() come this way too.
    if (main != _boundContext)
        const_cast<ZVOfInterestController *>(this)->bindContext(main);
    return main;
}

zv::ManagedObjectContext *ZVOfInterestController::openContext()
{
    // Asking the stack for its context is what opens the store, so the result is dropped here;
    // context() then fetches it again and binds the lists to it.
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
    // The fallback is in UTC.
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
    _observers.append(
        center.addObserver(ZVConfigurationLoadedNotification, nullptr, this,
                           [this](const zv::Notification &) { configurationDidLoad(); }));
    _observers.append(center.addObserver(
        ofInterestRobotDidStartNotification, nullptr, this,
        [this](const zv::Notification &) { _scheduler->ofInterestRobotDidStart(); }));
    _observers.append(center.addObserver(
        ofInterestRobotDidFinishNotification, nullptr, this,
        [this](const zv::Notification &) { _scheduler->ofInterestRobotDidFinish(); }));
    // Playback yields a list of tokens rather than one. They join the others so that the
    // destructor removes them all.
    _observers += ZVListSupport::observePlayback(
        this, [this](const zv::Notification &) { playerStateDidChange(); });

    // Defaults changes may come from any thread; they are handled on the main thread.
    const auto onMain
        = [this](std::function<void()> fn) { QMetaObject::invokeMethod(this, std::move(fn)); };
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
            // The badge type decides what both rows and the dock count, so all of them are
            // refreshed together.
            onMain([this] {
                updateDockTile();
                redrawSourceList();
            });
        },
        this);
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

// The type is read from the defaults on each call, so a changed setting takes effect at the next
// redraw. The -1 means that no count applies, which is different from a count of 0.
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
    // Three unviewed releases and two unviewed charts give 5. With a badge type of 2 both counts
    // are -1, and the sum is forced to 0 instead of becoming -2.
    const qint64 sum = releases < 0 || charts < 0 ? 0 : releases + charts;
    if (_services.setDockBadge)
        _services.setDockBadge(sum);
}

void ZVOfInterestController::redrawSourceList()
{
    // The value is read and written back unchanged; the call is made for the setter's effect on
    // the row, not to store something new.
    releaseSourceItem()->setStatusValue(releaseSourceItem()->statusValue());
    chartSourceItem()->setStatusValue(chartSourceItem()->statusValue());
}

// An item that is neither of the two rows answers null before the store is opened, so asking about
// a foreign item costs nothing. Asking for either row builds both screens if they are not there
// yet.
QWidget *ZVOfInterestController::viewForItem(SourceItem *item)
{
    ZVView *view = nullptr;
    if (item == releaseSourceItem().get())
        view = releasesOfInterestView();
    else if (item == chartSourceItem().get())
        view = chartsOfInterestView();
    if (!view)
        return nullptr;
    // The store is opened before the view is installed, so the lists are already bound to its
    // context when the screen appears.
    openContext();
    setView(view);
    // The key is only read here. As long as it stays unset, each visit to a screen asks for an
    // update again.
    if (!defaults().boolForKey(kHasSeenOfInterestKey))
        update(this);
    return view;
}

QWidget *ZVOfInterestController::accessoryView() const
{
    return isReleasesScreen() ? _screens->collapseButton() : nullptr;
}

void ZVOfInterestController::makeActive()
{
    if (isReleasesScreen())
        _screens->releasesTable()->setFocus(Qt::OtherFocusReason);
    else if (isChartsScreen())
        _screens->chartsTable()->setFocus(Qt::OtherFocusReason);
}

// True only when _screens exists, which is why callers use _screens without a further test once
// this or isChartsScreen() has answered true.
bool ZVOfInterestController::isReleasesScreen() const
{
    return view() && _screens && view() == _screens->releasesView();
}

bool ZVOfInterestController::isChartsScreen() const
{
    return view() && _screens && view() == _screens->chartsView();
}

void ZVOfInterestController::viewDidMoveToSuperview(ZVView *view)
{
    if (!view || !view->parentWidget())
        return;
    // The divider between list and pane starts at the middle, once the screen has a size.
    ZVSplitView *split = screens().splitViewOf(view);
    // The property marks a split view whose divider has been placed, so that showing the screen
    // again keeps the position the user has chosen since.
    if (!split->property("zvDividerPlaced").toBool()) {
        QPointer<ZVSplitView> guarded(split);
        // A zero timer waits for the event loop, by which time the layout may have given the view
        // its height. If it is still 0 the property stays unset and the next move into a parent
        // tries again.
        QTimer::singleShot(0, this, [guarded] {
            if (!guarded || guarded->height() <= 0)
                return;
            // The handle takes part of the height: 605 pixels with a handle of 5 leave 300 for
            // each side.
            const int half = (guarded->height() - guarded->handleWidth()) / 2;
            guarded->setSizes({half, half});
            guarded->setProperty("zvDividerPlaced", true);
        });
    }
    ZVController::viewDidMoveToSuperview(view);
    updateStatusForView(view);
}

// --- commands ------------------------------------------------------------------------------

void ZVOfInterestController::update(QObject *sender)
{
    Q_UNUSED(sender)
    _scheduler->update();
}

void ZVOfInterestController::runOfInterestRobot(QObject *sender)
{
    Q_UNUSED(sender)
    _scheduler->runOfInterestRobot();
}

void ZVOfInterestController::runOfInterestRobotWithPassword(const QString &password)
{
    _scheduler->runOfInterestRobotWithPassword(password);
}

bool ZVOfInterestController::ofInterestRobotIsRunning() const
{
    return _scheduler->ofInterestRobotIsRunning();
}

void ZVOfInterestController::runIndexRobot()
{
    _scheduler->runIndexRobot();
}

zv::OperationPtr ZVOfInterestController::ofInterestRobot() const
{
    return _scheduler->ofInterestRobot();
}

zv::OperationPtr ZVOfInterestController::ofInterestIndexRobot() const
{
    return _scheduler->ofInterestIndexRobot();
}

void ZVOfInterestController::ofInterestIndexRobotDidFinish(ZVOfInterestIndexRobot *robot)
{
    Q_UNUSED(robot)
    if (_screens)
        _screens->filterController()->reloadData();
}

void ZVOfInterestController::resetLastUpdateTime(QObject *sender)
{
    Q_UNUSED(sender)
    _scheduler->resetLastUpdateTime();
}

void ZVOfInterestController::showManager(QObject *sender)
{
    ZVOfInterestManagerController::sharedInstance().showWindow(sender);
}

void ZVOfInterestController::checkForUpdates()
{
    _scheduler->checkForUpdates();
}

void ZVOfInterestController::purgeItems()
{
    _scheduler->purgeItems();
}

void ZVOfInterestController::scheduleOfInterestRobotTimer()
{
    _scheduler->scheduleOfInterestRobotTimer();
}

void ZVOfInterestController::scheduleOfInterestPurgeTimer()
{
    _scheduler->scheduleOfInterestPurgeTimer();
}

QTimer *ZVOfInterestController::ofInterestUpdateTimer() const
{
    return _scheduler->ofInterestUpdateTimer();
}

QTimer *ZVOfInterestController::ofInterestPurgeTimer() const
{
    return _scheduler->ofInterestPurgeTimer();
}

void ZVOfInterestController::configurationDidLoad()
{
    _scheduler->configurationDidLoad();
    // Restoring a selection needs the lists, and calling loadSelection() now would build the
    // screens and open the store at start-up. Without screens the request is only noted, and
    // buildScreens() carries it out.
    if (_screens)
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
    // Nothing is opened for the sake of the badge: if the store is not open by now, both counts
    // are 0.
    updateDockTile();
}

// Without a store fn runs at once, before this call returns, so callers must not count on it being
// delayed.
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
    if (_screens)
        _screens->saveSelections();
}

// --- changes of the local store ------------------------------------------------------------

void ZVOfInterestController::managedObjectContextDidChange(const zv::Notification &notification)
{
    // The flags are gathered over all three sets of rows before anything is done. A change of a
    // hundred rows thus causes one redraw and one index run, not a hundred.
    bool listsChanged = false;
    bool criteriaChanged = false;
    const auto visit = [&](const QString &key, bool inserted, bool deleted) {
        for (const QVariant &value : notification.userInfo.value(key).toList()) {
            const zv::ManagedObjectPtr object = ofInterestRowOf(value);
            if (!object)
                continue;
            const QString entity = object->entityName();
            if (entity == kReleaseEntity || entity == kChartEntity)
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

    // Criteria and list rows are handled separately, since one notification may carry both.
    // Changes to other entities set neither flag and have no effect here.
    if (criteriaChanged) {
        zv::NotificationCenter::defaultCenter().post(ZVOfInterestMatchCriteriaDidChange, this);
        runIndexRobot();
    }
    if (criteriaChanged && _screens)
        _screens->forgetListedRelevance();
    if (listsChanged) {
        redrawSourceList();
        updateDockTile();
    }
}

// --- menus ---------------------------------------------------------------------------------

bool ZVOfInterestController::respondsToAction(const QString &action) const
{
    // Must accept the same actions as performAction() handles; an action added to one has to be
    // added to the other.
    return ZVOfInterestMenus::isEntryAction(action) || action == zv::actions::delete_
           || action == zv::actions::filter || ZVController::respondsToAction(action);
}

bool ZVOfInterestController::performAction(const QString &action, QObject *sender)
{
    if (ZVOfInterestMenus::isEntryAction(action)) {
        _menus->performEntryAction(action, sender);
        return true;
    }
    if (action == zv::actions::delete_) {
        deleteSelection(sender);
        return true;
    }
    if (action == zv::actions::filter) {
        filter(sender);
        return true;
    }
    return ZVController::performAction(action, sender);
}

// --- screens -------------------------------------------------------------------------------

const ZVOfInterestScreens &ZVOfInterestController::screens() const
{
    // Building on demand from a const method lets the const accessors in the header be the first
    // to ask for a screen. After this call _screens is not null.
    if (!_screens)
        const_cast<ZVOfInterestController *>(this)->buildScreens();
    return *_screens;
}

void ZVOfInterestController::buildScreens()
{
    _screens = std::make_unique<ZVOfInterestScreens>(*this);
    // The context may have been bound before the screens existed, in which case context() alone
    // would see no change and leave the new lists without one. Setting the same store again
    // unbinds and rebinds it, which now reaches _screens.
    setStoreStack(_services.store);
    // Relevance worked out while the list was not there may be out of date.
    _screens->forgetListedRelevance();

    // Both lists report here whether they are shown or not; updateStatusForView() drops the report
    // of the one that is not on screen.
    const auto status = [this](bool releases) {
        updateStatusForView(releases ? _screens->releasesView() : _screens->chartsView());
    };
    connect(_screens->releases(), &zv::ArrayController::arrangedObjectsChanged, this,
            [status] { status(true); });
    connect(_screens->charts(), &zv::ArrayController::arrangedObjectsChanged, this,
            [status] { status(false); });
    _screens->observe();
    // The flag is cleared as it is read, so the saved selections are restored once. This comes
    // last because it needs the lists bound and observed.
    if (std::exchange(_selectionPending, false))
        loadSelection();
}

void ZVOfInterestController::updateStatusForView(ZVView *view)
{
    // Only the view now shown may set the status, or a change in the hidden list would overwrite
    // it. One row reads "1 Release Of Interest", twelve read "12 Releases Of Interest", and an
    // empty list clears the text.
    if (!view || view != this->view() || !view->parentWidget())
        return;
    const bool releases = view == _screens->releasesView();
    const qsizetype count
        = releases ? _screens->releases()->arrangedCount() : _screens->charts()->arrangedCount();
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
    // viewForItem() installs no view other than the two screens, so what is not the releases
    // screen is the charts screen.
    ZVListSupport::redrawColumn(
        isReleasesScreen() ? _screens->releasesTable() : _screens->chartsTable(), kPlayedColumn);
}

void ZVOfInterestController::playerStateDidChange()
{
    zv::ManagedObjectContext *main = context();
    const ZVTrackPtr track = ZVListSupport::currentTrack();
    if (!main || !track)
        return;
    // The chart and the release are looked up independently, so one track can mark a row in each
    // list. A track with neither row leaves the store untouched and nothing is saved.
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
    // Saved once, after both rows may have been set, and before the badges count the rows again.
    saveMainContext();
    updatePlayedColumn();
    redrawSourceList();
    updateDockTile();
}

void ZVOfInterestController::markAllReleasesOfInterestAsViewed()
{
    // Called to make sure the screens are built, as the menu can be used before either was shown.
    // The work goes through _screens because screens() answers only a const reference.
    screens();
    _screens->markAll(true, "viewed");
}

void ZVOfInterestController::markAllReleasesOfInterestAsPlayed()
{
    screens();
    _screens->markAll(true, "played");
}

void ZVOfInterestController::markAllChartsOfInterestAsViewed()
{
    screens();
    _screens->markAll(false, "viewed");
}

void ZVOfInterestController::markAllChartsOfInterestAsPlayed()
{
    screens();
    _screens->markAll(false, "played");
}

void ZVOfInterestController::removeSelectedItems(ZVTableView *table)
{
    // Only the section's own tables, which exist once the screens do.
    if (!_screens || !table)
        return;
    // Uses context() and not openContext(): a store that is not open is left closed and nothing is
    // removed.
    if (zv::ManagedObjectContext *main = context())
        _screens->removeSelectedItems(table, *main);
}

bool ZVOfInterestController::tableKeyDown(QKeyEvent *event, ZVTableView *table)
{
    // Keys without text, such as arrows and modifiers, are left to others. Delete and Backspace
    // are let through even when they carry no text.
    if (!event
        || (event->text().isEmpty() && event->key() != Qt::Key_Delete
            && event->key() != Qt::Key_Backspace))
        return false;
    const int key = event->key();
    const QChar first = event->text().isEmpty() ? QChar() : event->text().at(0);
    // Characters 127 and 8 are the ASCII delete and backspace codes, matched in case the event has
    // the text but another key code. The key counts as handled even if no row was removed.
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace || first == QChar(127)
        || first == QChar(8)) {
        removeSelectedItems(table);
        return true;
    }
    return false;
}

bool ZVOfInterestController::keyDown(QKeyEvent *event, ZVView *sender)
{
    // The table is found by keyboard focus, not through the sender. With the focus in a search
    // field, for instance, the cast gives null and the key stays unhandled.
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
    // No tip is shown where the list gives no object for the row.
    if (!entry)
        return {};
    if (columnIdentifier == kViewedColumn)
        return entry->valueForKey("viewed").toBool() ? QString() : tr("Not Viewed");
    if (columnIdentifier == kPlayedColumn) {
        // Playing is tested before played, so a row that is both says "Playing". Rows that are
        // neither get the general text, so this column has a tip for each entry.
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
        // The call toggles, so it is made only when the pane is collapsed; otherwise asking for
        // the filter would close an open one.
        if (_screens->filterSplitView()->isCollapsibleSubviewCollapsed())
            _screens->filterSplitView()->toggleCollapse();
        // Open or already open, the filter takes the typing.
        if (QLineEdit *field = _screens->filterController()->searchField()) {
            field->setFocus(Qt::ShortcutFocusReason);
            field->selectAll();
        }
    } else if (isChartsScreen()) {
        _screens->searchBar()->showSearchBar(this);
    }
}

void ZVOfInterestController::toggleCollapseReleaseOfInterestFilter(QObject *sender)
{
    // The filters are reset whichever way the pane is about to move, so a closed pane does not
    // leave the list narrowed by conditions nobody can see. This call also builds the screens that
    // the next line uses.
    screens().filterController()->resetFilters(sender);
    _screens->filterSplitView()->toggleCollapse();
}

void ZVOfInterestController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr track = ZVListSupport::currentTrack();
    if (!track)
        return;
    // The row of the track's release or chart, selected with the track in its pane, when the
    // screen's list holds it.
    const auto selectIn
        = [&](ZVPlayerContentProvider *rows, ZVTableView *table, auto *detail, qint64 identifier) {
              // A negative index means that the list does not hold the item. The caller then goes
              // on to the general handling at the end.
              const qsizetype index = rows->indexOfItemForIdentifier(identifier);
              if (index < 0)
                  return false;
              // The row is selected first so that the detail pane turns to its release or chart
              // before the track is looked for in it.
              _screens->selectRow(rows, table, index);
              detail->selectTrack(track);
              return true;
          };
    if (isReleasesScreen() && track->releaseInfo()
        && selectIn(_screens->releases(), _screens->releasesTable(),
                    _screens->releaseDetailController(), track->releaseInfo()->identifier()))
        return;
    if (isChartsScreen() && track->chart()
        && selectIn(_screens->charts(), _screens->chartsTable(), _screens->chartDetailController(),
                    track->chart()->identifier()))
        return;
    // Reached when neither screen is shown or the list lacks the item. This controller stands in
    // for a missing sender.
    ZVController::showDetailsOfCurrentPlayingTrack(sender ? sender : this);
}

bool ZVOfInterestController::containsItem(const ZVObjectPtr &item) const
{
    zv::ManagedObjectContext *main = context();
    if (!main || !item)
        return false;
    // Counts rows in the store, not in the list, so a row that the filter hides still counts as
    // contained. showDetailsOfCurrentPlayingTrack() differs in this: it needs the row to be
    // listed.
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
    // On this screen only tracks are matched, through their chart. The releases screen takes a
    // track or a release.
    if (isChartsScreen()) {
        if (const auto track = std::dynamic_pointer_cast<ZVTrack>(item))
            return track->chart()
                   && count(track->chart()->identifier(), "chartOfInterestForIdentifier");
        return false;
    }
    return false;
}

void ZVOfInterestController::loadSelection()
{
    // The screens are built first, so that opening the store binds the context to lists that
    // already exist before their selections are restored.
    screens();
    _screens->loadSelections(openContext());
}
