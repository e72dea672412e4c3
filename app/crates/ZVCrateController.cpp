/*
 * Keeps three entry lists in step with one current crate. Choosing a crate row sets _currentCrate
 * and schedules a refill; updateCrateView then puts the crate's stored entries into the section
 * controllers and brings buttons, summary and titles up to date. Changes in the main context lead
 * to the same refill while the view is in place, and a newly inserted release also restarts the
 * validator robot. The list controllers exist from construction, but tables and views come with
 * screen(), so code that touches a widget has to go through screen() first or test for null.
 */
#include "ZVCrateController.h"

#include "AppControllerInterface.h"
#include "CratesResources.h"
#include "ZVCrateEntities.h"
#include "ZVCrateSourceGroupItem.h"
#include "ZVCrateSourceItem.h"
#include "ZVCrateSummaryView.h"
#include "ZVCrateTableView.h"
#include "ZVCrateUtils.h"
#include "ZVCrateValidatorRobot.h"
#include "ZVExtensions.h"
#include "ZVItemState.h"
#include "ZVSharedNotifications.h"

#include "ZVKeyValue.h"
#include "ZVServices.h"
#include "ZVPlayerContentProvider.h"
#include "ZVPlayerNotifications.h"
#include "ZVSelectionBar.h"
#include "ZVView.h"

#include "ZVChart.h"
#include "ZVLabel.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "objectstore/ManagedObjectContext.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

const QString ZVCrateController::kPlayedStatusColumn = QStringLiteral("Played Status");
const QString ZVCrateController::kFlagsColumn = QStringLiteral("Flags");

namespace {

constexpr QLatin1StringView kCrateControllerClassName{"ZVCrateController"};

// A variant that holds some other type gives a null pointer, so callers test the result before
// they use it.
zv::ManagedObjectPtr entryOf(const QVariant &row)
{
    return row.value<zv::ManagedObjectPtr>();
}

// Rows are stored entries: their first key is the entry's own (an attribute, "object" the
// decoded store item), the rest is read from what it holds.
QVariant entryValueForKeyPath(const QVariant &row, const QString &keyPath)
{
    const zv::ManagedObjectPtr entry = entryOf(row);
    if (!entry)
        return zvValueForKeyPath(row, keyPath);
    // "self" stands for the entry as a whole and is no attribute of it, so it is answered before
    // the entity is asked about the key.
    if (keyPath == QLatin1String("self"))
        return row;
    // A list can still hold a row whose entry was deleted or has lost its context; such a row
    // reads as empty and its values are not fetched.
    if (entry->isDeleted() || !entry->managedObjectContext())
        return {};
    // "object.dateReleased" has its dot at 6: the key is "object" and the rest, from position 7,
    // is "dateReleased". Without a dot the position is -1 and the whole path is the key.
    const qsizetype dot = keyPath.indexOf(u'.');
    const QString key = dot < 0 ? keyPath : keyPath.left(dot);
    // A key the entity does not declare reads as empty, so valueForKey is called just for
    // attributes and relationships that exist.
    if (!entry->entity().attribute(key) && !entry->entity().relationship(key))
        return {};
    const QVariant value = entry->valueForKey(key);
    return dot < 0 ? value : zvValueForKeyPath(value, keyPath.mid(dot + 1));
}

} // namespace

// --- creation -------------------------------------------------------------------------------

ZVCrateController &ZVCrateController::sharedInstance()
{
    // The first call runs the constructor. Nothing reached from that constructor may call
    // sharedInstance(), since re-entering the initialisation of a local static is undefined
    // behaviour.
    static ZVCrateController *shared = new ZVCrateController; // whole process
    return *shared;
}

// The three parts receive a controller that is still being built: members declared after them,
// such as _currentCrate and the state flags, do not exist yet. Their constructors may keep the
// reference but must not read those members.
ZVCrateController::ZVCrateController()
    : _editor(std::make_unique<ZVCrateEditor>(*this))
    , _checkOut(std::make_unique<ZVCrateCheckOut>(*this))
    , _tasks(std::make_unique<ZVCrateTasks>(*this))
{
    zvInitCratesResources();
    zvInstallKeyPathAccessor();
    zv::ArrayController::registerSharedPointerRowType<zv::ManagedObject>();
    // The relationship name is the key under which the crate holds the section's entries. The
    // title with %1 takes their count; the plain one serves when there is no live crate.
    _sections = {
        {kTracksSection, QStringLiteral("tracks"), tr("Tracks (%1)"), tr("Tracks"), {}},
        {kReleasesSection, QStringLiteral("releases"), tr("Releases (%1)"), tr("Releases"), {}},
        {kChartsSection, QStringLiteral("charts"), tr("Charts (%1)"), tr("Charts"), {}},
    };
    // The lists exist from the start; their tables come with the screen.
    for (ZVCrateSection &section : _sections) {
        section.controller = ZVPlayerContentProvider::withContent({});
        section.controller->setKeyPathAccessor(&entryValueForKeyPath);
        section.controller->setPrefix(QStringLiteral("object"));
        // Charts are ordered by the date they were added, tracks and releases by their release
        // date. Both paths start with "object" because the rows are entries and the dates belong
        // to the store item.
        section.controller->setSortDescriptors(
            {{section.tag == kChartsSection ? QStringLiteral("object.dateAdded")
                                            : QStringLiteral("object.dateReleased"),
              true, zv::SortComparison::Compare}});
    }
    // In a constructor this virtual call reaches this class's own version. The screen does not
    // exist yet, so the call registers the observers and stores state without touching a widget.
    awakeFromNib();
}

const ZVCrateScreen &ZVCrateController::screen() const
{
    // Built on demand from const getters, hence the const_cast. _screen has to be set before
    // setUpScreen runs, because that calls updateSectionTitles and changeViewType, which ask for
    // screen() again; with _screen still null they would start a second build. For the same reason
    // the ZVCrateScreen constructor must not call screen().
    if (!_screen) {
        auto *self = const_cast<ZVCrateController *>(this);
        self->_screen = std::make_unique<ZVCrateScreen>(*self, self->_sections);
        self->setView(_screen->view());
        self->setUpScreen();
    }
    return *_screen;
}

ZVCrateController::~ZVCrateController()
{
    // The registered callbacks capture this, so they have to be gone before the members are
    // destroyed.
    for (zv::ObserverToken token : std::as_const(_observers))
        zv::NotificationCenter::defaultCenter().removeObserver(token);
}

void ZVCrateController::setUpScreen()
{
    // The qualified call runs the base step alone. This class's override would register all the
    // observers a second time.
    ZVController::awakeFromNib();
    // Hands the new buttons the state that was stored while there was no screen.
    setActionsAllowed(_actionsAllowed);
    ZVSelectionBar *bar = _screen->selectionBar();
    connect(bar, &ZVSelectionBar::sectionChanged, this, [this](int tag) { changeViewType(tag); });
    // The titles carry the section tags to the bar, so they are set before a section is selected
    // by its tag.
    updateSectionTitles();
    bar->selectSectionWithTag(kTracksSection);
    // Called outright, so the tracks view is shown whether or not the selection above emits
    // sectionChanged. A second run for the same tag just puts the same view back.
    changeViewType(kTracksSection);
}

void ZVCrateController::awakeFromNib()
{
    ZVController::awakeFromNib();
    setActionsAllowed(true);
    _audioFormats = {QStringLiteral("mp3"), QStringLiteral("mp4"), QStringLiteral("wav")};

    auto &center = zv::NotificationCenter::defaultCenter();
    // Observes every sender and filters inside the callback, which asks for the main context on
    // each notification because the store may open after this registration.
    _observers.append(
        center.addObserver(zv::kManagedObjectContextObjectsDidChangeNotification, nullptr, this,
                           [this](const zv::Notification &notification) {
                               // Worker contexts post on their own threads, where the
                               // application's state is not to be read; the main context
                               // posts on the main thread.
                               if (!zv::isMainThread())
                                   return;
                               zv::ManagedObjectContext *main = ZVApplication::context();
                               if (main && notification.object == main)
                                   managedObjectContextDidChange(notification);
                           }));
    for (const zv::NotificationName name :
         {playbackDidStartNotification, playbackDidStopNotification, playbackDidFinishNotification})
        _observers.append(center.addObserver(
            name, nullptr, this, [this](const zv::Notification &) { playerStateDidChange(); }));
    _observers.append(center.addObserver(
        ZVOfInterestMatchCriteriaDidChange, nullptr, this,
        [this](const zv::Notification &) { ofInterestMatchCriteriaDidChange(); }));
    _observers.append(center.addObserver(
        ZVConfigurationLoadedNotification, nullptr, this, [this](const zv::Notification &) {
            // The configuration may be loaded before the store is open, so the robot's run waits
            // for the context as well.
            ZVApplication::whenContextReady(this, [this] { runValidatorRobot(); });
        }));
}

// --- source list ----------------------------------------------------------------------------

void ZVCrateController::addItems(QList<SourceItemPtr> &items)
{
    // Read once, so that exactly one path is taken: with an open store the crates are unlocked
    // before the group is made; otherwise the group is made now and refreshed later.
    const bool ready = ZVApplication::contextIsReady();
    if (ready)
        unlockCrates();
    _crateSourceGroupItem = std::make_shared<ZVCrateSourceGroupItem>(this);
    items.append(_crateSourceGroupItem);
    if (ready)
        return;
    // The store opens off the main thread, its crates prepared there (prepareOpeningStore):
    // the group's rows come once it is open.
    ZVApplication::whenContextReady(
        this, [this, group = std::weak_ptr<ZVCrateSourceGroupItem>(_crateSourceGroupItem)] {
            // The weak pointer keeps a waiting callback from holding the group alive. If addItems
            // has run again meanwhile, the older group is no longer the current one and its
            // callback does nothing.
            const std::shared_ptr<ZVCrateSourceGroupItem> item = group.lock();
            if (item && item == _crateSourceGroupItem)
                item->refresh();
        });
}

void ZVCrateController::prepareOpeningStore(zv::ManagedObjectContext &context)
{
    unlockCrates(context);
    ZVCrateSourceGroupItem::insertDefaultCrate(context);
}

bool ZVCrateController::unlockCrates(zv::ManagedObjectContext &context)
{
    // A crate left locked by an upload that never ended (a crash) takes items again.
    bool unlocked = false;
    for (const zv::ManagedObjectPtr &crate :
         ZVExtensions::fetchAllForEntity(context, QStringLiteral("VirtualCrate"))) {
        // Writes to locked crates alone, so a store without any stays unmodified and the false
        // result tells the caller there is nothing to save.
        if (ZVCrateUtils::isLocked(crate)) {
            ZVVirtualCrate::setLocked(*crate, false);
            unlocked = true;
        }
    }
    return unlocked;
}

void ZVCrateController::unlockCrates()
{
    zv::ManagedObjectContext *main = ZVApplication::context();
    // Without a main context, or when no crate was locked, nothing is saved.
    if (main && unlockCrates(*main))
        ZVCrateUtils::saveContext(*main, kCrateControllerClassName, QStringLiteral("addItems"));
}

QWidget *ZVCrateController::viewForItem(SourceItem *item)
{
    // Called for its effect: it builds the screen, whose view is returned at the end.
    screen();
    // A row that is no crate row leaves the current crate and its lists as they are.
    if (auto *row = dynamic_cast<ZVCrateSourceItem *>(item)) {
        setCrate(row->object());
        if (!_updateScheduled) {
            // The flag joins several selections into one refill. If crate A and then crate B are
            // chosen before the loop turns, one timer fires and reads B from _currentCrate.
            // updateCrateView clears the flag, so a refill made earlier by other code turns the
            // waiting timer into a no-op.
            _updateScheduled = true;
            QTimer::singleShot(0, this, [this] {
                if (_updateScheduled)
                    updateCrateView();
            });
        }
    }
    return view();
}

// --- screen ---------------------------------------------------------------------------------

const ZVCrateSection *ZVCrateController::sectionForTag(int tag) const
{
    for (const ZVCrateSection &section : _sections) {
        if (section.tag == tag)
            return &section;
    }
    return nullptr;
}

const ZVCrateSection *ZVCrateController::sectionForTable(const ZVTableView *table) const
{
    for (const ZVCrateSection &section : _sections) {
        if (section.table == table)
            return &section;
    }
    return nullptr;
}

const ZVCrateSection *ZVCrateController::currentSection() const
{
    // Before the screen is built the sections have no views either, so a null current view must
    // not reach the comparison below, where it could match one of them.
    if (!_currentView)
        return nullptr;
    for (const ZVCrateSection &section : _sections) {
        if (section.view == _currentView)
            return &section;
    }
    return nullptr;
}

ZVCrateTableView *ZVCrateController::tableForSection(int tag) const
{
    screen();
    const ZVCrateSection *section = sectionForTag(tag);
    return section ? section->table : nullptr;
}

ZVPlayerContentProvider *ZVCrateController::listControllerForSection(int tag) const
{
    // Does not build the screen, unlike the getters for widgets: the list controllers are made in
    // the constructor.
    const ZVCrateSection *section = sectionForTag(tag);
    return section ? section->controller.get() : nullptr;
}

ZVView *ZVCrateController::viewForSection(int tag) const
{
    screen();
    const ZVCrateSection *section = sectionForTag(tag);
    return section ? section->view : nullptr;
}

QMenu *ZVCrateController::ofInterestContextMenu(int tag) const
{
    screen();
    const ZVCrateSection *section = sectionForTag(tag);
    return section ? section->ofInterestMenu : nullptr;
}

QMenu *ZVCrateController::moveToCrateMenu(int tag) const
{
    screen();
    const ZVCrateSection *section = sectionForTag(tag);
    return section ? section->moveMenu : nullptr;
}

void ZVCrateController::setActionsAllowed(bool allowed)
{
    // Stored before the check for a screen, so a change made early is not lost; setUpScreen
    // applies it later.
    _actionsAllowed = allowed;
    if (!_screen)
        return; // the screen takes the state when it is built
    // A button needs both conditions: an empty crate keeps all three disabled even while actions
    // are allowed, and a full crate does so while they are not.
    for (QPushButton *button :
         {_screen->uploadButton(), _screen->shareButton(), _screen->clearButton()})
        button->setEnabled(allowed && _itemsInCrate);
}

void ZVCrateController::setItemsInCrate(bool items)
{
    _itemsInCrate = items;
    // Passing the unchanged permission back in makes the buttons take the new item state.
    setActionsAllowed(_actionsAllowed);
}

void ZVCrateController::makeActive()
{
    if (const ZVCrateSection *section
        = sectionForTag(screen().selectionBar()->selectedSectionTag()))
        section->table->setFocus(Qt::OtherFocusReason);
}

void ZVCrateController::sectionSelected(QObject *sender)
{
    if (auto *bar = qobject_cast<ZVSelectionBar *>(sender))
        changeViewType(bar->selectedSectionTag());
}

void ZVCrateController::changeViewType(int tag)
{
    ZVView *content = screen().contentView();
    QLayout *layout = content->layout();
    // The old view leaves both the layout and its parent, so one section's view at most sits in
    // the content view. While it has no parent, the content view does not delete it; the section's
    // pointer is what brings it back.
    if (_currentView) {
        layout->removeWidget(_currentView);
        _currentView->hide();
        _currentView->setParent(nullptr);
        _currentView = nullptr;
    }
    const ZVCrateSection *section = sectionForTag(tag);
    // An unknown tag leaves the content view empty and _currentView null, which currentSection
    // reports as no section.
    if (!section)
        return;
    _currentView = section->view;
    // Qt hides a widget when its parent changes, so the show() below is required even for a view
    // that was visible before.
    _currentView->setParent(content);
    _currentView->setGeometry(content->rect());
    layout->addWidget(_currentView);
    _currentView->show();
    updateStatusBindings();
}

void ZVCrateController::updateSectionTitles()
{
    const ZVCrateScreen &parts = screen();
    const zv::ManagedObjectPtr crate
        = ZVCrateUtils::isAlive(_currentCrate) ? _currentCrate : nullptr;
    QStringList titles;
    QList<int> tags;
    for (const ZVCrateSection &section : std::as_const(_sections)) {
        // With 12 tracks in the crate this gives "Tracks (12)", without a live crate "Tracks". The
        // count comes from the crate itself and not from the list, so it is right even before the
        // lists are refilled.
        titles.append(crate ? section.title.arg(crate->countOfObjects(section.relationship))
                            : section.plainTitle);
        tags.append(section.tag);
    }
    parts.selectionBar()->setSectionTitles(titles, tags);
}

void ZVCrateController::updateCrateView()
{
    const ZVCrateScreen &parts = screen();
    // Cleared first, so a timer still waiting from viewForItem finds nothing left to do.
    _updateScheduled = false;
    const zv::ManagedObjectPtr crate
        = ZVCrateUtils::isAlive(_currentCrate) ? _currentCrate : nullptr;
    // One entry in any of the three sections is enough to count the crate as filled and let the
    // buttons be enabled.
    bool items = false;
    for (const ZVCrateSection &section : std::as_const(_sections)) {
        if (crate && crate->countOfObjects(section.relationship) > 0)
            items = true;
    }
    setItemsInCrate(items);
    parts.crateSummaryLabel()->setText(crate ? ZVVirtualCrate::name(*crate) : QString());
    parts.summaryBar()->setCrate(crate);
    // A new crate binds the view; the same crate with other entries refreshes its totals.
    parts.summaryView()->setCrate(crate);
    parts.summaryView()->updateBindings();
    for (const ZVCrateSection &section : std::as_const(_sections)) {
        // Without a live crate the rows stay empty, which clears the lists of the crate shown
        // before.
        QVariantList rows;
        if (crate) {
            const QList<zv::ManagedObjectPtr> entries = crate->objectsForKey(section.relationship);
            rows.reserve(entries.size());
            for (const zv::ManagedObjectPtr &entry : entries)
                rows.append(QVariant::fromValue(entry));
        }
        section.controller->setContent(rows);
        // Each refill drops the selection. Code that wants a row selected has to select it after
        // the refill, as showItem does.
        section.controller->clearSelection();
        section.table->resetTracking();
    }
    tracksInCrateTableView()->viewport()->update();
    updateStatusBindings();
    updateSectionTitles();
}

void ZVCrateController::updateStatusBindings()
{
    // A crate changed from another screen leaves that screen's bottom bar alone.
    bindBottomBarSummary(this);
}

void ZVCrateController::runValidatorRobot()
{
    // A newer request replaces the running one: the earlier robot is cancelled and a fresh one
    // starts from the beginning.
    if (_validatorRobot)
        _validatorRobot->cancel();
    _validatorRobot = ZVCrateValidatorRobot::create();
    // Without a background queue the new robot is kept but not started.
    if (zv::OperationQueue *queue = ZVApplication::backgroundQueue())
        queue->addOperation(_validatorRobot);
}

// Sorts one change of the main context into two results. A release put into a crate sets both
// refresh and validate; a removed track, or a crate with a changed attribute, sets refresh alone.
// Objects of other entities set neither.
void ZVCrateController::managedObjectContextDidChange(const zv::Notification &notification)
{
    bool refresh = false;
    bool validate = false;
    static const QStringList kEntries{
        QStringLiteral("TrackInCrate"), QStringLiteral("ReleaseInCrate"),
        QStringLiteral("ChartInCrate"), QStringLiteral("VirtualCrate")};
    for (const QVariant &value : notification.userInfo.value(zv::kInsertedObjectsKey).toList()) {
        const zv::ManagedObjectPtr object = entryOf(value);
        if (!object || !kEntries.contains(object->entityName()))
            continue;
        refresh = true;
        if (object->entityName() == QLatin1String("ReleaseInCrate"))
            validate = true;
    }
    for (const QVariant &value : notification.userInfo.value(zv::kUpdatedObjectsKey).toList()) {
        const zv::ManagedObjectPtr object = entryOf(value);
        if (object && kEntries.contains(object->entityName()))
            refresh = true;
    }
    for (const QVariant &value : notification.userInfo.value(zv::kDeletedObjectsKey).toList()) {
        const zv::ManagedObjectPtr object = entryOf(value);
        if (object && kEntries.contains(object->entityName()))
            refresh = true;
    }
    // A crate that comes or goes by Edit > Undo or Redo (the commands place their rows
    // themselves): the group reads its rows again.
    zv::ManagedObjectContext *main = ZVApplication::context();
    // Runs ahead of the refill below, so the source list rows already match the store when the
    // lists are read again.
    if (zv::UndoManager *undo = main ? main->undoManager() : nullptr;
        undo && (undo->isUndoing() || undo->isRedoing()))
        refreshCrateRows(notification);
    if (validate)
        runValidatorRobot();
    if (!refresh)
        return;
    // A view without a parent is not in place, and its refill is left to viewForItem when a crate
    // row is next chosen. The source list is redisplayed either way.
    if (view() && view()->parentWidget())
        updateCrateView();
    _editor->redisplaySourceList();
}

void ZVCrateController::refreshCrateRows(const zv::Notification &notification)
{
    bool crates = false;
    // Updated objects are left out: a changed crate, such as a renamed one, keeps its row, while
    // inserted and deleted crates alter the set of rows.
    for (const QLatin1StringView key : {zv::kInsertedObjectsKey, zv::kDeletedObjectsKey}) {
        for (const QVariant &value : notification.userInfo.value(key).toList()) {
            const zv::ManagedObjectPtr object = entryOf(value);
            crates = crates || (object && object->entityName() == QLatin1String("VirtualCrate"));
        }
    }
    if (!crates || !_crateSourceGroupItem)
        return;
    _crateSourceGroupItem->refresh();
    // When the undo or redo took away the current crate itself, its entries must not stay listed.
    // No other crate is made current here.
    if (_currentCrate && !ZVCrateUtils::isAlive(_currentCrate))
        for (const ZVCrateSection &section : std::as_const(_sections))
            section.controller->setContent({});
}

void ZVCrateController::playerStateDidChange()
{
    // No section is current before the screen is built, so player changes up to then end here.
    const ZVCrateSection *section = currentSection();
    if (!section || !isViewOnScreen())
        return;
    ZVCrateTableView *table = section->table;
    const int column = table->columnWithIdentifier(kPlayedStatusColumn);
    // The column may be missing from this table or hidden by the user; in both cases there is no
    // mark to repaint.
    if (column < 0 || table->isColumnHidden(column))
        return;
    QWidget *viewport = table->viewport();
    // Repaints just the strip of the status column over the full height. A column at x 40 with
    // width 20 gives the rectangle 40, 0, 20, height.
    viewport->update(QRect(table->columnViewportPosition(column), 0, table->columnWidth(column),
                           viewport->height()));
}

// Relevance values set under the former criteria no longer hold, so each listed item goes back to
// 0 and the tables are repainted. This also covers lists whose section is not on show.
void ZVCrateController::ofInterestMatchCriteriaDidChange()
{
    for (const ZVCrateSection &section : std::as_const(_sections)) {
        for (qsizetype row = 0; row < section.controller->arrangedCount(); ++row) {
            if (const ZVItemPtr item = section.controller->itemAt(row))
                ZVItemState::setRelevance(*item, 0);
        }
        // The criteria can change before the screen exists, when the lists are there but their
        // tables are not.
        if (section.table)
            section.table->viewport()->update();
    }
}

void ZVCrateController::selectRow(const ZVCrateSection &section, qsizetype row,
                                  bool makeFirstResponder)
{
    // The row counts in the arranged (sorted) order, which the controller's selection and the
    // table's model share. Callers pass an index they have found to be 0 or more, and the table
    // must exist.
    section.controller->setSelectionIndexes({row});
    section.table->scrollTo(section.table->model()->index(int(row), 0));
    if (makeFirstResponder)
        section.table->setFocus(Qt::OtherFocusReason);
}

void ZVCrateController::showItem(const ZVObjectPtr &item)
{
    const ZVCrateScreen &parts = screen();
    if (!item || !_crateSourceGroupItem)
        return;
    const std::shared_ptr<ZVCrateSourceItem> row
        = _crateSourceGroupItem->sourceItemForCrate(_currentCrate);
    // The crate needs a row in the source list; without one there is nothing to select and the
    // screen stays as it was.
    if (!row)
        return;
    int tag = 0;
    // The item's own type picks the section. An item that is no track, release or chart returns
    // before any selection changes.
    if (std::dynamic_pointer_cast<ZVTrack>(item))
        tag = kTracksSection;
    else if (std::dynamic_pointer_cast<ZVRelease>(item))
        tag = kReleasesSection;
    else if (std::dynamic_pointer_cast<ZVChart>(item))
        tag = kChartsSection;
    else
        return;
    parts.selectionBar()->selectSectionWithTag(tag);
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->selectSourceListItem(row.get());
    // A list still waiting for its refill gets it now, so that the selection below stays.
    if (_updateScheduled)
        updateCrateView();
    const ZVCrateSection *section = sectionForTag(tag);
    // Looked up after the refill, since an index from the earlier content could point at another
    // row. A negative index means the crate does not list the item.
    const qsizetype index = section->controller->indexOfItemForIdentifier(item->identifier());
    if (index >= 0)
        selectRow(*section, index, true);
}

void ZVCrateController::showItemInCrate(const ZVObjectPtr &item, const zv::ManagedObjectPtr &crate)
{
    // A crate that is no longer alive leaves the current one in place, and the item is then looked
    // for there.
    if (ZVCrateUtils::isAlive(crate) && crate != _currentCrate) {
        _currentCrate = crate;
        _updateScheduled = true;
    }
    showItem(item);
}

bool ZVCrateController::containsItem(const ZVObjectPtr &item) const
{
    const ZVCrateSection *section = currentSection();
    if (!item || !section)
        return false;
    // The lookup takes just an identifier, so the kind is checked first: a release asked for while
    // the tracks are on show is not contained, whatever its identifier.
    const bool matches
        = (section->tag == kTracksSection && std::dynamic_pointer_cast<ZVTrack>(item))
          || (section->tag == kReleasesSection && std::dynamic_pointer_cast<ZVRelease>(item))
          || (section->tag == kChartsSection && std::dynamic_pointer_cast<ZVChart>(item));
    return matches && section->controller->indexOfItemForIdentifier(item->identifier()) >= 0;
}

void ZVCrateController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr track = ZVApplication::currentTrack();
    if (!track)
        return;
    const ZVCrateSection *section = currentSection();
    // Stays -1 when there is no current section, when the track has no release or chart, or when
    // the list lacks it. Each of these cases ends in the base behaviour, and section is not
    // dereferenced there.
    qsizetype index = -1;
    if (section && section->tag == kTracksSection) {
        index = section->controller->indexOfItemForIdentifier(track->identifier());
    } else if (section && section->tag == kReleasesSection) {
        if (const ZVReleasePtr release = track->releaseInfo())
            index = section->controller->indexOfItemForIdentifier(release->identifier());
    } else if (section && section->tag == kChartsSection) {
        if (const ZVChartPtr chart = track->chart())
            index = section->controller->indexOfItemForIdentifier(chart->identifier());
    }
    if (index >= 0) {
        // Passes false so that keyboard focus stays where it is; showItem passes true and moves it
        // to the table.
        selectRow(*section, index, false);
        return;
    }
    ZVController::showDetailsOfCurrentPlayingTrack(sender);
}

void ZVCrateController::showRelease(QObject *sender)
{
    auto *table = qobject_cast<ZVTableView *>(sender);
    const ZVCrateSection *section = sectionForTable(table);
    // Chart rows have no single release to open, so a click from that table ends here, as does a
    // sender that belongs to no section.
    if (!section || section->tag == kChartsSection)
        return;
    const ZVItemPtr item = section->controller->itemAt(table->clickedRow());
    if (const auto track = std::dynamic_pointer_cast<ZVTrack>(item)) {
        // A track opens the release it belongs to, and does nothing if it has none; a release row
        // opens itself.
        if (const ZVReleasePtr release = track->releaseInfo())
            ZVServices::showObject(release, true);
    } else if (const auto release = std::dynamic_pointer_cast<ZVRelease>(item)) {
        ZVServices::showObject(release, true);
    }
}

void ZVCrateController::showLabel(QObject *sender)
{
    auto *table = qobject_cast<ZVTableView *>(sender);
    // Any sender other than the tracks table is read as the releases table, so this must not be
    // connected to the charts table.
    const ZVCrateSection *section
        = sectionForTag(table == tracksInCrateTableView() ? kTracksSection : kReleasesSection);
    // A sender that is no table gives row -1, so the item is tested before its label is read.
    const ZVItemPtr item = section->controller->itemAt(table ? table->clickedRow() : -1);
    if (item && item->label())
        ZVServices::showObject(item->label(), true);
}

void ZVCrateController::showChart(QObject *sender)
{
    auto *table = qobject_cast<ZVTableView *>(sender);
    const ZVCrateSection *section = sectionForTag(kChartsSection);
    if (const ZVItemPtr item = section->controller->itemAt(table ? table->clickedRow() : -1))
        ZVServices::showObject(item, true);
}

void ZVCrateController::echofindThisTrack(QObject *)
{
    // The constructor creates all three sections, so a lookup by one of the fixed tags cannot be
    // null. Each selected track is shown separately, so several selected tracks cause several
    // requests.
    for (const ZVItemPtr &item : sectionForTag(kTracksSection)->controller->selectedItems()) {
        if (const auto track = std::dynamic_pointer_cast<ZVTrack>(item))
            ZVServices::showEchofindForTrack(track, true);
    }
}

void ZVCrateController::tableDidClickColumn(ZVTableView *table, int column)
{
    // The range is checked before column() is called, because a click can arrive with no valid
    // column. Sorting moves other rows under a resting pointer, which is why a sortable column
    // restarts the tracking.
    if (table && column >= 0 && column < table->columnCount()
        && !table->column(column).sortKeyPath.isEmpty())
        table->startTracking();
}

// --- tooltips -------------------------------------------------------------------------------

QString ZVCrateController::tableToolTip(ZVTableView *table, const QString &columnIdentifier,
                                        int row)
{
    const ZVCrateSection *section = sectionForTable(table);
    if (!section)
        return {};
    const ZVItemPtr item = section->controller->itemAt(row);
    if (!item)
        return {};
    if (columnIdentifier == kPlayedStatusColumn) {
        // Asked before the played state, so a track that was played earlier and is playing again
        // reads "Playing".
        if (ZVItemState::isPlaying(*item))
            return tr("Playing");
        if (ZVItemState::played(*item))
            return tr("Played");
        return {};
    }
    // Of the relevance values, 2 alone gets this text. The 0 written when the criteria change
    // therefore shows no tooltip.
    if (columnIdentifier == kFlagsColumn && ZVItemState::relevance(*item) == 2)
        return tr("This item is \"Of Interest\"");
    return {};
}
