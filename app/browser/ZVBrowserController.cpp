/*
 * Runs the tabbed browser. A request to open something goes through showStoreObject, which reuses
 * the tab showing an equal object or makes a page controller and a ZVBrowserItem; that item is
 * both the tab's identifier in the strip and the page's delegate. Closing from the menu or the
 * strip ends in discard, which deletes page and item later and starts the timers that return
 * memory. The widgets are built on demand by built(), so code that can run earlier tests
 * _tabControl for null. Represented objects of the open tabs are archived in the user defaults and
 * reopened when the configuration has loaded.
 */
#include "ZVBrowserController.h"

#include "ZVBrowserControls.h"
#include "ZVSharedNotifications.h"

#include "AppControllerInterface.h"
#include "ZVArtistController.h"
#include "BrowserResources.h"
#include "SourceItem.h"
#include "ZVBrowserItem.h"
#include "ZVBrowserSourceItem.h"
#include "ZVBrowserTabContainerView.h"
#include "ZVBrowserTabStyle.h"
#include "ZVChartDetailController.h"
#include "ZVEchofindController.h"
#include "ZVLabelPage.h"
#include "ZVReleaseDetailController.h"
#include "ZVSearchController.h"

#include "ZVCache.h"
#include "ZVChart.h"
#include "ZVLabel.h"
#include "ZVObject.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "FlushLayout.h"
#include "ZVStyledText.h"
#include "ZVTabView.h"
#include "ZVView.h"

#include "ZVStoreLogging.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// On a worker thread, the C library hands the freed memory of its heaps back to the system;
// otherwise it keeps the freed pages for later allocations.
void trimHeapsOnWorker(bool dropUnusedObjects)
{
    QThreadPool::globalInstance()->start([dropUnusedObjects] {
        // The cache is emptied before the trim so that the memory its objects free is part of what
        // goes back.
        if (dropUnusedObjects)
            ZVCache::sharedInstance().removeUnusedObjects();
#if defined(__GLIBC__)
        // The argument is the free space to keep at the top of the heap; 0 keeps the minimum. The
        // function is a glibc extension, hence the guard.
        malloc_trim(0);
#endif
    });
}

// Returns a reference to one function-local static, so setFreedMemoryPolicy and
// applyFreedMemoryPolicy share the same callback. It is empty until someone sets it.
std::function<void(bool)> &freedMemoryPolicy()
{
    static std::function<void(bool)> policy;
    return policy;
}

void applyFreedMemoryPolicy(bool givingBack)
{
    // Calling an empty std::function throws, so without a policy this does nothing.
    if (freedMemoryPolicy())
        freedMemoryPolicy()(givingBack);
}

// A second after the last of a run of tab closes (their pages deleted by then), the kept
// layouts of styled lines go, and on a worker the model cache lets go of the objects no open
// page or list uses any more and the heaps are trimmed. They are trimmed again once the
// operation queues' idle workers have ended: each ending thread gives its cached blocks back
// to its heap, and what the closed pages' objects freed into a worker's heap is freed only then.
void giveFreedMemoryBackSoon()
{
    // Made once, on the first call, and owned by the application object, which must therefore
    // exist by then. It is declared before the other timer because that one's handler starts it.
    static QTimer *afterWorkers = [] {
        auto *made = new QTimer(QCoreApplication::instance());
        made->setSingleShot(true);
        // One second longer than an idle worker lives, so that workers left idle when the first
        // trim starts have had time to end.
        made->setInterval(zv::OperationQueue::defaultIdleWorkerLifetime + std::chrono::seconds(1));
        QObject::connect(made, &QTimer::timeout, [] {
            // Ends the period that the policy call at the bottom of this function began.
            applyFreedMemoryPolicy(false);
            trimHeapsOnWorker(false);
        });
        return made;
    }();
    static QTimer *timer = [] {
        auto *made = new QTimer(QCoreApplication::instance());
        made->setSingleShot(true);
        made->setInterval(1000);
        QObject::connect(made, &QTimer::timeout, [] {
            ZVStyledText::releaseKeptLines();
            trimHeapsOnWorker(true);
            // Starting a running timer restarts it, so the second trim is counted from the latest
            // first trim.
            afterWorkers->start();
        });
        return made;
    }();
    // Called for each closed tab, so a policy gets true several times in a row during a run of
    // closes, before the single false.
    applyFreedMemoryPolicy(true);
    // Restarting puts the work off until the closes stop: with closes at 0, 400 and 900 ms it runs
    // once, at about 1900 ms.
    timer->start();
}

// When set, a tab activated while the browser is on screen comes to the front at once; otherwise
// the current tab stays selected.
constexpr QLatin1StringView kSwitchToNewTabImmediately{"switchToNewTabImmediately"};
// When off, saveSession just deletes the stored session.
constexpr QLatin1StringView kSaveBrowserSession{"saveBrowserSession"};
constexpr QLatin1StringView kSavedBrowserSession{"savedBrowserSession"};

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// Connects a menu entry to a member function that receives the action itself as its sender. The
// handlers need that: prepareContextMenu stores the clicked tab's item in a property of the
// action, and itemFromSender reads it back.
QAction *addMenuItem(QMenu *menu, const QString &title, int tag,
                     void (ZVBrowserController::*action)(QObject *), ZVBrowserController *target)
{
    QAction *item = menu->addAction(title);
    item->setProperty("tag", tag);
    QObject::connect(item, &QAction::triggered, target, [target, action, item] {
        (target->*action)(item);
    });
    return item;
}

// The name of the store object in a represented object; null for anything else.
QString nameOf(const QVariant &object)
{
    if (const ZVObjectPtr stored = zvObjectFromVariant<ZVObject>(object))
        return stored->name();
    return {};
}

} // namespace

ZVBrowserController &ZVBrowserController::sharedInstance()
{
    // Lives for the rest of the process; its view is never destroyed after the application.
    static ZVBrowserController *shared = new ZVBrowserController;
    return *shared;
}

// Replaces the callback that is told true when tabs close and false once the later trim begins. An
// empty function switches it off.
void ZVBrowserController::setFreedMemoryPolicy(std::function<void(bool givingBack)> policy)
{
    freedMemoryPolicy() = std::move(policy);
}

ZVBrowserController::ZVBrowserController()
{
    zvInitBrowserResources();
    // The tab strip and its page stack are built when first shown or asked for; until then
    // there are no tabs. The saved tabs come back once the configuration has loaded.
    _configurationObserver = zv::NotificationCenter::defaultCenter().addObserver(
        ZVConfigurationLoadedNotification, nullptr, this,
        [this](const zv::Notification &) { loadSession(); });

    _browserSourceItem = std::make_shared<ZVBrowserSourceItem>();
    _browserSourceItem->setController(this);
    setSourceItem(_browserSourceItem);
}

// Builds the widgets on the first call and does nothing afterwards. The const_cast lets const
// methods ask for them too. Methods that add a tab or prepare the menu call this first.
const ZVBrowserController &ZVBrowserController::built() const
{
    if (!_viewBuilt) {
        auto *self = const_cast<ZVBrowserController *>(this);
        // Set before buildView runs, so a call that comes back here during the build does not
        // start a second one.
        self->_viewBuilt = true;
        self->buildView();
    }
    return *this;
}

// Showing the browser and opening a first tab may happen in either order; both go through built(),
// which keeps them to one set of widgets.
void ZVBrowserController::loadView()
{
    built();
}

void ZVBrowserController::buildView()
{
    auto *view = new ZVView;
    auto *column = zv::flushColumn(view, 0);

    _container = new ZVBrowserTabContainerView;
    _container->setFixedHeight(int(ZVBrowserTabContainerView::kStripHeight));
    auto *strip = zv::flushRow(_container, 0);
    _tabControl = new zv::TabBar;
    _tabControl->setFixedHeight(int(ZVBrowserTabContainerView::kStripHeight));
    strip->addWidget(_tabControl, 1);

    // The controls sit on their light panel at the strip's right end.
    _controlsView = new ZVBrowserControls;
    auto *controls = new QHBoxLayout(_controlsView);
    controls->setContentsMargins(6, 4, 8, 6);
    auto *returnButton = new QToolButton;
    returnButton->setAutoRaise(true);
    returnButton->setIcon(QIcon(QPixmap::fromImage(zvBrowserImage("browser_return"))));
    returnButton->setIconSize(QSize(14, 14));
    returnButton->setFixedSize(20, 18);
    returnButton->setAccessibleName(tr("Return to previous view"));
    connect(returnButton, &QToolButton::clicked, this,
            [this, returnButton] { showPreviousSourceItem(returnButton); });
    _returnButton = returnButton;
    controls->addWidget(returnButton);
    strip->addWidget(_controlsView);
    column->addWidget(_container);

    _tabView = new ZVTabView;
    column->addWidget(_tabView, 1);

    // One menu serves all tabs, so prepareContextMenu has to aim it at the clicked tab before it
    // is shown.
    _contextMenu = new QMenu(view);
    addMenuItem(_contextMenu, tr("Close Tab"), 0, &ZVBrowserController::closeTab, this);
    // The two tagged entries are the ones prepareContextMenu enables or disables; those with tag 0
    // stay as they are.
    addMenuItem(_contextMenu, tr("Close Other Tabs"), CloseOtherTabsTag,
                &ZVBrowserController::closeOtherTabs, this);
    addMenuItem(_contextMenu, tr("Close All Tabs"), 0, &ZVBrowserController::closeAllTabs, this);
    _contextMenu->addSeparator();
    addMenuItem(_contextMenu, tr("Reload Tab"), ReloadTabTag, &ZVBrowserController::reloadTab,
                this);
    addMenuItem(_contextMenu, tr("Reload All Tabs"), 0, &ZVBrowserController::reloadAllTabs, this);

    setView(view);
    awakeFromNib();

    // The strip: our style, the only tab closable, cells of 100 to 245 points, the active
    // tab always shown.
    _style = std::make_unique<ZVBrowserTabStyle>();
    // The strip gets a plain pointer while _style keeps ownership, so the destructor has to take
    // the style back.
    _tabControl->setStyle(_style.get());
    _tabControl->setTabView(_tabView);
    _tabControl->setCanCloseOnlyTab(true);
    _tabControl->setCellWidths(100, 245, 245);
    _tabControl->setDelegate(this);
    _tabControl->setAlwaysShowActiveTab(true);
    // Connected before a tab can be added, so the first tab already triggers the handlers.
    connect(_tabControl, &zv::TabBar::tabClosed, this, &ZVBrowserController::tabClosedByBar);
    connect(_tabControl, &zv::TabBar::currentChanged, this, &ZVBrowserController::tabSelected);
    connect(_tabControl, &zv::TabBar::countChanged, this,
            &ZVBrowserController::numberOfTabsChanged);
    _returnButton->setToolTip(tr("Return to previous view"));
    // Hidden while there are no tabs yet; the first change of the count shows them.
    _controlsView->hide();
}

ZVBrowserController::~ZVBrowserController()
{
    zv::NotificationCenter::defaultCenter().removeObserver(_configurationObserver);
    // Members are destroyed after this body has run, so the strip must let go of the style here,
    // before _style deletes it. The strip is null if the browser was never built.
    if (_tabControl)
        _tabControl->setStyle(nullptr);
}

// Opening

template<class T>
void ZVBrowserController::showStoreObject(Kind kind, const std::shared_ptr<T> &object,
                                          const ZVTrackPtr &track, bool makeActive)
{
    // A null object opens nothing. Wrapping the pointer in a QVariant selects the non-template
    // overload, where tabs are looked up and made.
    if (object)
        showStoreObject(kind, zvObjectVariant(object), track, makeActive);
}

void ZVBrowserController::showRelease(const ZVReleasePtr &release, bool makeActive)
{
    showRelease(release, nullptr, makeActive);
}

void ZVBrowserController::showRelease(const ZVReleasePtr &release, const ZVTrackPtr &track,
                                      bool makeActive)
{
    showStoreObject(Kind::Release, release, track, makeActive);
}

void ZVBrowserController::showChart(const ZVChartPtr &chart, bool makeActive)
{
    showStoreObject(Kind::Chart, chart, nullptr, makeActive);
}

void ZVBrowserController::showPerformer(const ZVPerformerPtr &performer, bool makeActive)
{
    showStoreObject(Kind::Artist, performer, nullptr, makeActive);
}

void ZVBrowserController::showLabel(const ZVLabelPtr &label, bool makeActive)
{
    showStoreObject(Kind::Label, label, nullptr, makeActive);
}

void ZVBrowserController::showEchofindForTrack(const ZVTrackPtr &track, bool makeActive)
{
    showStoreObject(Kind::Echofind, track, nullptr, makeActive);
}

// The text itself is the represented object, so repeating a search with exactly the same text
// returns to its open tab.
void ZVBrowserController::searchForAllMatching(const QString &text)
{
    showStoreObject(Kind::Search, text, nullptr, true);
}

// Picks the page by the object's dynamic type. A track leads to the page of its release. Null, or
// a type not listed, opens nothing.
void ZVBrowserController::showObject(const ZVObjectPtr &object, bool makeActive)
{
    if (auto track = std::dynamic_pointer_cast<ZVTrack>(object))
        showRelease(track->releaseInfo(), true);
    else if (auto release = std::dynamic_pointer_cast<ZVRelease>(object))
        showRelease(release, makeActive);
    else if (auto chart = std::dynamic_pointer_cast<ZVChart>(object))
        showChart(chart, makeActive);
    else if (auto performer = std::dynamic_pointer_cast<ZVPerformer>(object))
        showPerformer(performer, makeActive);
    else if (auto label = std::dynamic_pointer_cast<ZVLabel>(object))
        showLabel(label, makeActive);
}

// Opens the object and then selects its tab explicitly, since activateTab leaves the selection
// alone when the browser is on screen and immediate switching is off.
void ZVBrowserController::showObjectInFront(const ZVObjectPtr &object)
{
    showObject(object, true);
    const auto track = std::dynamic_pointer_cast<ZVTrack>(object);
    // A track's tab represents the release, so the lookup must use the release. A track without
    // one gives null, and no tab is selected.
    const ZVObjectPtr shown = track ? ZVObjectPtr(track->releaseInfo()) : object;
    if (ZVBrowserItem *item = shown ? tabViewItemForObject(zvObjectVariant(shown)) : nullptr)
        _tabControl->selectTab(indexOfItem(item));
}

// Finds or makes the tab for an object, then activates it if asked. The object is a store object,
// or the text for a search. A track matters for release pages, where it is the one to select.
void ZVBrowserController::showStoreObject(Kind kind, const QVariant &object,
                                          const ZVTrackPtr &track, bool makeActive)
{
    built(); // the tab goes into the strip
    ZVBrowserItem *item = nullptr;
    if (kind == Kind::Echofind) {
        // Only the Echofind page of an equal track: a release tab of a related object never
        // matches.
        const ZVObjectPtr wanted = zvObjectFromVariant<ZVObject>(object);
        for (ZVBrowserItem *candidate : items()) {
            auto *page = qobject_cast<ZVEchofindController *>(candidate->controller());
            if (page
                && ZVObject::isEqual(zvObjectFromVariant<ZVObject>(page->representedObject()),
                                     wanted)) {
                item = candidate;
                break;
            }
        }
    } else {
        item = tabViewItemForObject(object);
        // An open release tab selects the track asked for, as a new one does.
        if (item && track)
            if (auto *page = qobject_cast<ZVReleaseDetailController *>(item->controller()))
                page->selectTrack(track);
    }

    if (!item) {
        struct Look
        {
            const char *toolTip;
            const char *icon;
        };
        // Indexed by the numeric value of Kind, so the rows must stay in the order of that
        // enumeration. A search for dub, for example, gets the tool tip Search - "dub".
        static const Look looks[] = {
            {"Release - %1", "browser_release"}, {"Chart - %1", "browser_chart"},
            {"Artist - %1", "browser_artist"},   {"Label - %1", "browser_label"},
            {"Echofind - %1", "browser_echofind"}, {"Search - \"%1\"", "browser_search"}};
        const Look &look = looks[int(kind)];
        const QString name = kind == Kind::Search ? object.toString() : nameOf(object);
        // The item comes before the page because makePage installs it as the page's delegate.
        item = new ZVBrowserItem(this);
        ZVController *page = makePage(kind, object, item, track);
        page->setParent(this);
        addTab(page, item, name, QString::fromLatin1(look.toolTip).arg(name),
               zvBrowserImage(look.icon));
        // Tabs in _namedItems take their title from the page's represented object. A search tab
        // stays out of the list and keeps its text as title.
        if (kind != Kind::Search) {
            _namedItems.append(item);
            // The page received its object in makePage, before addTab connected the change signal,
            // so the title is brought up to date by hand here.
            updateLabel(item);
        }
    }
    activateTab(item, makeActive);
}

// Makes the page for a kind, without a parent; the caller adopts it. In each case the delegate is
// set before the object, so the page already has its item when it starts working on the object.
ZVController *ZVBrowserController::makePage(Kind kind, const QVariant &object, ZVBrowserItem *item,
                                            const ZVTrackPtr &track)
{
    switch (kind) {
    case Kind::Release: {
        auto *page = new ZVReleaseDetailController;
        page->setDelegate(item);
        page->setReleaseInfo(zvObjectFromVariant<ZVRelease>(object));
        page->showBrowserSpacer();
        page->view()->setGeometry(_tabView->rect());
        if (track)
            page->selectTrack(track);
        return page;
    }
    case Kind::Chart: {
        auto *page = new ZVChartDetailController;
        page->setDelegate(item);
        page->setChart(zvObjectFromVariant<ZVChart>(object));
        page->showBrowserSpacer();
        return page;
    }
    case Kind::Echofind: {
        auto *page = new ZVEchofindController;
        page->setDelegate(item);
        page->setTrack(zvObjectFromVariant<ZVTrack>(object));
        return page;
    }
    case Kind::Search: {
        auto *page = new ZVSearchController;
        page->setDelegate(item);
        page->searchForAllMatching(object.toString());
        return page;
    }
    case Kind::Artist: {
        auto *page = new ZVArtistController;
        page->setDelegate(item);
        page->setPerformer(zvObjectFromVariant<ZVPerformer>(object));
        page->view()->setGeometry(_tabView->rect());
        page->showBrowserSpacer();
        return page;
    }
    case Kind::Label: {
        ZVLabelPage *page = ZVLabelPage::make(nullptr);
        page->setDelegate(item);
        // The tab names the label.
        page->hideLabelHeader();
        page->setLabel(zvObjectFromVariant<ZVLabel>(object));
        return page;
    }
    }
    // The caller uses the result without a null check, so a new Kind needs a case here as well as
    // a row in the table of looks.
    return nullptr;
}

// Opens a tab for a controller made elsewhere. No search for an existing tab is made, so two calls
// give two tabs. The browser becomes the parent, and closing the tab deletes the controller. The
// title stays as given, because the item is not added to _namedItems.
void ZVBrowserController::showViewFromController(ZVController *controller, const QString &title,
                                                 const QImage &icon, bool makeActive)
{
    Q_ASSERT(controller && controller->view() && controller != this);
    // Repeats the assertion's test because Q_ASSERT vanishes in release builds.
    if (!controller || !controller->view() || controller == this)
        return;
    built();
    controller->setParent(this);
    auto *item = new ZVBrowserItem(this);
    controller->setDelegate(item);
    activateTab(addTab(controller, item, title, title, icon), makeActive);
}

// Puts a page into the strip under its item and connects the signals that keep the tab current.
// The page must have its view and the strip must be built.
ZVBrowserItem *ZVBrowserController::addTab(ZVController *page, ZVBrowserItem *item,
                                           const QString &label, const QString &toolTip,
                                           const QImage &icon)
{
    item->setController(page);
    item->setToolTip(toolTip);
    item->setIcon(icon);
    page->view()->setGeometry(_tabView->rect());
    const int index = _tabControl->addTab(page->view(), item, label);
    _tabControl->setHasIcon(index, !icon.isNull());
    // The changed signal is connected further down, so the present state has to be copied by hand
    // first.
    _tabControl->setIndicatorHidden(index, !item->isProcessing());
    connect(item, &ZVBrowserItem::changed, this, [this, item] { updateTab(item); });
    connect(item, &ZVBrowserItem::taskFinished, this, [this, item] { updateLabel(item); });
    connect(page, &ZVController::representedObjectChanged, this,
            [this, item] { updateLabel(item); });
    return item;
}

// Brings a tab forward and selects the browser in the source list. With makeActive false the tab
// simply stays in the background. When the browser is off screen the tab is selected whatever the
// setting says, so the user arrives at what was opened.
void ZVBrowserController::activateTab(ZVBrowserItem *item, bool makeActive)
{
    if (!item || !makeActive)
        return;
    AppControllerInterface *app = AppControllerInterface::shared();
    if (!isViewOnScreen() || defaults().boolForKey(kSwitchToNewTabImmediately))
        _tabControl->selectTab(indexOfItem(item));
    if (app)
        app->selectSourceListItem(_browserSourceItem.get());
}

// Returns the first tab, in strip order, that shows the object. Store objects match by
// ZVObject::isEqual and texts by exact comparison, so Dub and dub are two searches. A store object
// and a text do not match each other.
ZVBrowserItem *ZVBrowserController::tabViewItemForObject(const QVariant &object) const
{
    const ZVObjectPtr stored = zvObjectFromVariant<ZVObject>(object);
    for (ZVBrowserItem *item : items()) {
        ZVController *page = item->controller();
        if (!page)
            continue;
        const QVariant shown = page->representedObject();
        const ZVObjectPtr shownObject = zvObjectFromVariant<ZVObject>(shown);
        if (stored) {
            if (shownObject && ZVObject::isEqual(stored, shownObject))
                return item;
        } else if (!shownObject && object.typeId() == QMetaType::QString
                   && shown.typeId() == QMetaType::QString && shown.toString() == object.toString()) {
            return item;
        }
    }
    return nullptr;
}

// Tabs

QList<ZVBrowserItem *> ZVBrowserController::items() const
{
    // The list is a fresh copy in strip order, which is also the order in which a session is
    // saved. Cells whose identifier is not a browser item are left out.
    QList<ZVBrowserItem *> list;
    if (!_tabControl)
        return list; // not built yet: no tabs
    for (const zv::TabBarCell *cell : _tabControl->cells()) {
        if (auto *item = qobject_cast<ZVBrowserItem *>(cell->identifier))
            list.append(item);
    }
    return list;
}

int ZVBrowserController::indexOfItem(const ZVBrowserItem *item) const
{
    // Before the strip is built the answer is -1, the same value callers treat as no such tab.
    return _tabControl ? _tabControl->indexOfIdentifier(item) : -1;
}

ZVBrowserItem *ZVBrowserController::itemAt(int index) const
{
    // Accepts indexes outside the range, such as a negative one for no selection, and answers
    // null.
    if (!_tabControl || index < 0 || index >= _tabControl->count())
        return nullptr;
    return qobject_cast<ZVBrowserItem *>(_tabControl->cell(index).identifier);
}

ZVBrowserItem *ZVBrowserController::selectedItem() const
{
    return _tabControl ? itemAt(_tabControl->selectedIndex()) : nullptr;
}

ZVController *ZVBrowserController::selectedController() const
{
    ZVBrowserItem *item = selectedItem();
    return item ? item->controller() : nullptr;
}

bool ZVBrowserController::canCloseTab() const
{
    // One tab is enough, in line with the strip's setting that the last tab may be closed.
    return _tabControl && _tabControl->count() > 0;
}

void ZVBrowserController::closeVisibleTab()
{
    if (ZVBrowserItem *item = selectedItem())
        removeTab(item);
}

// Closes a tab from code: cancels the page's work, takes the cell out of the strip, then discards
// the rest. An item that is no longer in the strip is ignored, so a second call does no harm.
void ZVBrowserController::removeTab(ZVBrowserItem *item)
{
    const int index = indexOfItem(item);
    if (index < 0)
        return;
    // Read before the removal, after which this index no longer belongs to the tab.
    QWidget *page = _tabControl->cell(index).page;
    if (ZVController *controller = item->controller())
        controller->cancel();
    _tabControl->removeTab(index);
    discard(item, page);
}

// Common end of both ways of closing. The tab must already be out of the strip, because the count
// below decides whether it was the last one.
void ZVBrowserController::discard(ZVBrowserItem *item, QWidget *page)
{
    // Signals can still arrive until the deferred deletion; once off this list, the item is passed
    // over by updateLabel.
    _namedItems.removeAll(item);
    if (page)
        page->hide();
    // Deleted later: the close may come from inside the strip's or the page's own events.
    if (ZVController *controller = item->controller())
        controller->deleteLater();
    item->deleteLater();
    giveFreedMemoryBackSoon();
    // With no tab left, tabSelected has no page to show, so the last page's summary and accessory
    // view are cleared from the main window here.
    if (_tabControl->count() == 0) {
        if (AppControllerInterface *app = AppControllerInterface::shared()) {
            app->unbindSummaryLabel();
            app->setBottomRightAccessoryView(nullptr);
        }
    }
}

// Handles a close made in the strip itself. It works from the identifier and page widget handed
// over by the signal instead of an index, and does not call removeTab.
void ZVBrowserController::tabClosedByBar(QObject *identifier, QWidget *page)
{
    auto *item = qobject_cast<ZVBrowserItem *>(identifier);
    if (!item)
        return;
    if (ZVController *controller = item->controller())
        controller->cancel();
    discard(item, page);
}

void ZVBrowserController::tabSelected(int index)
{
    ZVBrowserItem *item = itemAt(index);
    // While the browser is off screen the bottom bar is left alone, since it then serves another
    // view.
    if (!item || !isViewOnScreen())
        return;
    AppControllerInterface *app = AppControllerInterface::shared();
    ZVController *page = item->controller();
    if (!app || !page)
        return;
    page->showStatusInBottomBar();
    app->setBottomRightAccessoryView(page->accessoryView());
}

void ZVBrowserController::numberOfTabsChanged()
{
    _controlsView->show();
}

void ZVBrowserController::updateTab(ZVBrowserItem *item)
{
    // Looked up afresh on each change because indexes move: when tab 1 closes, tab 3 becomes tab
    // 2.
    const int index = indexOfItem(item);
    if (index < 0)
        return;
    _tabControl->setIndicatorHidden(index, !item->isProcessing());
    _tabControl->setHasIcon(index, !item->icon().isNull());
    _tabControl->setObjectCount(index, item->objectCount());
    _tabControl->setEdited(index, item->isEdited());
}

// Copies the name of the page's store object into the tab title. If the page holds no store object
// at the moment, the previous title stays.
void ZVBrowserController::updateLabel(ZVBrowserItem *item)
{
    // The list is searched by pointer before the item is used, so an item already discarded is not
    // touched.
    if (!_namedItems.contains(item) || !item->controller())
        return;
    const QVariant object = item->controller()->representedObject();
    if (zvObjectFromVariant<ZVObject>(object))
        _tabControl->setTitle(indexOfItem(item), nameOf(object));
}

// Gets the tab a menu action was aimed at. The result is null without a sender, or when the
// property is unset or holds something other than a browser item.
ZVBrowserItem *ZVBrowserController::itemFromSender(QObject *sender)
{
    if (!sender)
        return nullptr;
    return qobject_cast<ZVBrowserItem *>(sender->property("representedObject").value<QObject *>());
}

// Context menu

QMenu *ZVBrowserController::prepareContextMenu(ZVBrowserItem *item)
{
    built();
    const bool several = _tabControl->count() > 1;
    // Reload Tab needs a page with a store object; on a search tab, whose object is text, the
    // entry is disabled.
    const bool storeObject
        = item && item->controller()
          && zvObjectFromVariant<ZVObject>(item->controller()->representedObject());
    for (QAction *action : _contextMenu->actions()) {
        // Stored in every action, so the handlers act on the tab that was clicked, which need not
        // be the selected one.
        action->setProperty("representedObject", QVariant::fromValue<QObject *>(item));
        const int tag = menuItemTag(action);
        if (tag == CloseOtherTabsTag)
            action->setEnabled(several);
        else if (tag == ReloadTabTag)
            action->setEnabled(storeObject);
    }
    return _contextMenu;
}

int ZVBrowserController::menuItemTag(const QObject *item)
{
    // An object without the property gives 0, the same as an entry made with tag 0.
    return item ? item->property("tag").toInt() : 0;
}

void ZVBrowserController::closeTab(QObject *sender)
{
    if (ZVBrowserItem *item = itemFromSender(sender))
        removeTab(item);
}

void ZVBrowserController::closeOtherTabs(QObject *sender)
{
    ZVBrowserItem *keep = itemFromSender(sender);
    // A copy: the list changes as tabs go.
    const QList<ZVBrowserItem *> all = items();
    for (ZVBrowserItem *item : all) {
        if (item != keep)
            removeTab(item);
    }
}

void ZVBrowserController::closeAllTabs(QObject *)
{
    const QList<ZVBrowserItem *> all = items();
    // items() returned its own list, so removing tabs inside the loop does not disturb the
    // iteration.
    for (ZVBrowserItem *item : all)
        removeTab(item);
}

void ZVBrowserController::reloadTab(QObject *sender)
{
    if (ZVBrowserItem *item = itemFromSender(sender)) {
        if (ZVController *page = item->controller())
            page->reload();
    }
}

void ZVBrowserController::reloadAllTabs(QObject *)
{
    const QList<ZVBrowserItem *> all = items();
    for (ZVBrowserItem *item : all) {
        if (ZVController *page = item->controller())
            page->reload();
    }
}

QString ZVBrowserController::toolTipForTab(zv::TabBar &, int index)
{
    ZVBrowserItem *item = itemAt(index);
    return item ? item->toolTip() : QString();
}

QMenu *ZVBrowserController::menuForTab(zv::TabBar &, int index)
{
    return prepareContextMenu(itemAt(index));
}

// Return button, validation and forwarding

void ZVBrowserController::showPreviousSourceItem(QObject *)
{
    // Without an earlier source item the button does nothing; validateAction disables the matching
    // menu item by the same test.
    const std::shared_ptr<SourceItem> previous = returnSourceItem();
    if (!previous)
        return;
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->selectSourceListItem(previous.get());
}

bool ZVBrowserController::validateAction(const QString &action, QObject *item)
{
    // The Return item is recognised by its tag, not by the action's name; everything else is left
    // to the base class.
    if (menuItemTag(item) == ReturnItemTag)
        return bool(returnSourceItem());
    return ZVController::validateAction(action, item);
}

// Like the methods after it, this passes the request to the selected tab's page. With no tabs, or
// before the strip is built, selectedController() is null and the base class handles it.
void ZVBrowserController::makeActive()
{
    if (ZVController *page = selectedController())
        page->makeActive();
    else
        ZVController::makeActive();
}

QWidget *ZVBrowserController::accessoryView() const
{
    ZVController *page = selectedController();
    return page ? page->accessoryView() : nullptr;
}

bool ZVBrowserController::containsItem(const ZVObjectPtr &item) const
{
    ZVController *page = selectedController();
    // False when no tab is selected; tabs behind the selected one are not asked.
    return page && page->containsItem(item);
}

void ZVBrowserController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    if (ZVController *page = selectedController())
        page->showDetailsOfCurrentPlayingTrack(sender);
    else
        ZVController::showDetailsOfCurrentPlayingTrack(sender);
}

void ZVBrowserController::showStatusInBottomBar()
{
    if (ZVController *page = selectedController()) {
        page->showStatusInBottomBar();
    } else {
        // The browser's own status is empty.
        setStatus(QString());
        ZVController::showStatusInBottomBar();
    }
}

// Session

void ZVBrowserController::saveSession()
{
    // Removed first, so that each early return below, whether the setting is off, nothing is open
    // or archiving failed, leaves no outdated session behind.
    defaults().removeObjectForKey(kSavedBrowserSession);
    if (!defaults().boolForKey(kSaveBrowserSession))
        return;
    QVariantList objects;
    // Just an initial capacity; more tabs than this are saved too.
    objects.reserve(10);
    for (ZVBrowserItem *item : items()) {
        ZVController *page = item->controller();
        // A page with an invalid represented object has nothing that could be restored, so it is
        // left out.
        if (page && page->representedObject().isValid())
            objects.append(page->representedObject());
    }
    if (objects.isEmpty())
        return;
    zv::Error error;
    const QByteArray data = zv::KeyedArchiver::archivedDataWithRootObject(
        objects, zv::PropertyListFormat::Binary, &error);
    if (error || data.isEmpty()) {
        qCWarning(lcStore).noquote()
            << QStringLiteral("Browser tabs not saved: %1").arg(error.localizedDescription());
        return;
    }
    defaults().setObject(data, kSavedBrowserSession);
}

// Reopens the saved tabs in their stored order without activating them, so the source list
// selection does not move. An object already open in a tab is found again, not opened twice. With
// no saved session the loop is empty and the strip stays unbuilt.
void ZVBrowserController::loadSession()
{
    for (const ZVObjectPtr &stored : sessionObjects(defaults().dataForKey(kSavedBrowserSession))) {
        // A stored track is an Echofind tab's.
        if (auto track = std::dynamic_pointer_cast<ZVTrack>(stored))
            showEchofindForTrack(track, false);
        else
            showObject(stored, false);
    }
}

// Turns the archived bytes into store objects, in order. An archive of four entries, one
// unreadable and one a plain text, yields two objects.
QList<ZVObjectPtr> ZVBrowserController::sessionObjects(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    // Each tab on its own: one that cannot be read (written by another version, say) is
    // left out and logged, the others come back.
    zv::Error error;
    // Holds the failures of single entries, while error reports that the archive as a whole could
    // not be read and ends the restore.
    QList<zv::Error> unreadable;
    const QVariantList objects = zv::KeyedUnarchiver::unarchiveArrayElementsWithData(
        data, &error, &unreadable, zv::KeyedUnarchiver::untrustedLimits());
    if (error) {
        qCWarning(lcStore).noquote()
            << QStringLiteral("Browser tabs not reopened: %1").arg(error.localizedDescription());
        return {};
    }
    // as_const keeps the range loop from detaching, and so copying, the shared Qt list.
    for (const zv::Error &reason : std::as_const(unreadable)) {
        qCWarning(lcStore).noquote()
            << QStringLiteral("Browser tab not reopened: %1").arg(reason.localizedDescription());
    }
    QList<ZVObjectPtr> stored;
    for (const QVariant &object : objects) {
        // Values that are not store objects, such as a search text, convert to null and are passed
        // over.
        if (ZVObjectPtr item = zvObjectFromVariant<ZVObject>(object))
            stored.append(item);
    }
    return stored;
}
