/*
 * Builds the releases and charts screens, each a list above a detail pane, and keeps list, pane,
 * stored rows and saved selection in step. Feeds fill the two row controllers from the context
 * given to setContext; a selection change puts the item in its pane and marks the row viewed, and
 * a fetch or release filter that drops the shown item empties the pane. _selectedRelease and
 * _selectedChart remember what the panes show, so that selecting the same item again does not
 * reload it. The constructor builds the widgets; observe() has to follow before selections,
 * collapsing or filter resets are handled.
 */
#include "ZVOfInterestScreens.h"

#include "ImageNamed.h"
#include "ZVChart.h"
#include "ZVChartDetailController.h"
#include "ZVExtensions.h"
#include "ZVItemMenuEntries.h"
#include "ZVItemState.h"
#include "ZVLabelCell.h"
#include "ZVManagedObjectFeed.h"
#include "ZVOfInterestController.h"
#include "ZVOfInterestFilterController.h"
#include "ZVPerformerCell.h"
#include "ZVPlayerContentProvider.h"
#include "ZVRelease.h"
#include "ZVReleaseDetailController.h"
#include "ZVSearchBarController.h"
#include "ZVSplitView.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "ZVTexturedButton.h"
#include "ZVView.h"

#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"

#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

zv::UserDefaults &screensDefaults()
{
    return zv::UserDefaults::standard();
}

zv::ManagedObjectPtr listedRowOf(const QVariant &row)
{
    return row.value<zv::ManagedObjectPtr>();
}

qint64 listedIdentifierOf(const zv::ManagedObjectPtr &row)
{
    return row ? row->valueForKey("identifier").toLongLong() : 0;
}

std::shared_ptr<ZVPlayerContentProvider> newestFirstRows()
{
    std::shared_ptr<ZVPlayerContentProvider> rows = ZVPlayerContentProvider::withContent({});
    rows->setPrefix(QStringLiteral("object"));
    rows->setSortDescriptors({{QStringLiteral("dateAdded"), false, zv::SortComparison::Compare}});
    return rows;
}

ZVPerformerCell *plainPerformerCell()
{
    auto *cell = new ZVPerformerCell(QStringLiteral("All"));
    cell->setTrackText(false);
    return cell;
}

// The viewed column reads one attribute of the row; the played one passes the whole row through
// "self", leaving its transformer to work out the state.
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

// A left-aligned column that sorts by the key path.
ZVTableColumn sortedColumn(const QString &identifier, const QString &title, const QString &keyPath,
                           ZVTableCell *cell, int width, const QString &sortKeyPath)
{
    return {
        identifier, title, keyPath, {}, cell, width, 20, false, Qt::AlignLeft | Qt::AlignVCenter,
        sortKeyPath};
}

ZVTableColumn artistColumn(const QString &title)
{
    return {QStringLiteral("Artist"), title, QStringLiteral("object"), {},
            plainPerformerCell(),     170};
}

ZVTableColumn addedColumn(const QString &title)
{
    return sortedColumn(QStringLiteral("Added"), title, QStringLiteral("dateAdded"),
                        new ZVStandardTextCell, 90, QStringLiteral("dateAdded"));
}

ZVTableColumn nameColumn(const QString &identifier, const QString &title, int width)
{
    return sortedColumn(identifier, title, QStringLiteral("object.name"), new ZVStandardTextCell,
                        width, QStringLiteral("object.name"));
}

// A list of the rows: the status columns, then the name's and the artists'.
ZVTableView *makeTable(QWidget *parent, ZVPlayerContentProvider *rows, const ZVTableColumn &name,
                       const ZVTableColumn &artist)
{
    auto *table = new ZVTableView(parent);
    table->setController(rows);
    table->setPrefix(QStringLiteral("object"));
    table->verticalHeader()->setDefaultSectionSize(20);
    addStatusColumns(table);
    table->addColumn(name);
    table->addColumn(artist);
    return table;
}

// The selected row when its release or chart is another than the one shown, which it
// becomes; null otherwise.
template<typename Item>
zv::ManagedObjectPtr selectedRowShowingAnother(ZVPlayerContentProvider &rows,
                                               std::shared_ptr<Item> &shown)
{
    // Only the first row of a multiple selection counts. An empty selection gives null, so
    // deselecting leaves the pane as it is.
    const QVariantList selected = rows.selectedObjects();
    if (selected.isEmpty())
        return nullptr;
    const zv::ManagedObjectPtr row = listedRowOf(selected.first());
    const auto item = row ? zvObjectFromVariant<Item>(row->valueForKey("object")) : nullptr;
    // Items are compared by identifier, not by pointer: with release 42 shown, another object for
    // release 42 gives null and the pane is not reloaded. A row without an item of this type gives
    // null too.
    if (!item || (shown && quint64(shown->identifier()) == quint64(item->identifier())))
        return nullptr;
    shown = item;
    return row;
}

// The detail pane below a list, inset from the window's edge.
QWidget *paneContainer(ZVSplitView *split, QWidget *pane)
{
    auto *container = new QWidget(split);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 2, 0);
    layout->addWidget(pane);
    return container;
}

// The list above its pane, sharing the height.
void stackListAndPane(ZVSplitView *split, ZVTableView *table, QWidget *pane)
{
    split->addWidget(table);
    split->addWidget(paneContainer(split, pane));
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
}

} // namespace

ZVOfInterestScreens::ZVOfInterestScreens(ZVOfInterestController &controller)
    : _controller(controller)
{
    buildReleasesScreen();
    buildChartsScreen();
    for (ZVTableView *table : {_releasesTable.data(), _chartsTable.data()}) {
        table->setTableDelegate(&_controller);
        table->setEventDelegate(&_controller);
        table->setHighlightItemsInCrate(true);
        table->setHighlightItemsPurchased(true);
        table->setHighlightItemsRestricted(true);
        table->setHeaderImageNamed(QStringLiteral("viewed_header"),
                                   ZVOfInterestController::kViewedColumn);
        table->setHeaderImageNamed(QStringLiteral("played_header_16"),
                                   ZVOfInterestController::kPlayedColumn);
        // The row menu of every list of store items, and Delete for the rows.
        auto *menu = new QMenu(table);
        ZVItemMenuEntries::prepend(menu, table,
                                   ZVItemMenuEntries::All | ZVItemMenuEntries::Remove);
        table->setTableMenu(menu);
    }
}

ZVOfInterestScreens::~ZVOfInterestScreens()
{
    // Unregistered before anything is deleted, because the observer functions use this object and
    // its split view, and a notification sent during the teardown would otherwise reach them.
    auto &center = zv::NotificationCenter::defaultCenter();
    for (zv::ObserverToken token : std::as_const(_observers))
        center.removeObserver(token);
    // The parts that put views into the screens go first, then the screens.
    delete _searchBar;
    delete _filterController;
    delete _releaseDetailController;
    delete _chartDetailController;
    delete _releasesView;
    delete _chartsView;
    delete _collapseButton; // in the bottom bar, or nowhere
}

void ZVOfInterestScreens::buildReleasesScreen()
{
    _releasesView = new ZVView;
    _releasesView->setObjectName(QStringLiteral("releasesOfInterestView"));
    auto *layout = new QVBoxLayout(_releasesView);
    layout->setContentsMargins(0, 0, 0, 0);

    // The nesting is horizontal outside and vertical inside: the filter split holds the releases
    // split (list above pane) first and the filter second, so hiding the filter gives its width to
    // the list and the pane alike.
    _filterSplitView = new ZVSplitView(Qt::Horizontal, _releasesView);
    _releasesSplitView = new ZVSplitView(Qt::Vertical, _filterSplitView);
    for (ZVSplitView *split : {_filterSplitView, _releasesSplitView})
        split->setDividerThickness(ZVSplitView::kThickDividerThickness);
    _releases = newestFirstRows();
    _releasesFeed = new ZVManagedObjectFeed(_releases.get(), &_controller);
    _releasesFeed->setEntityName(ZVOfInterestController::kReleaseEntity);
    _releasesTable = makeTable(_releasesSplitView, _releases.get(),
                               nameColumn(QStringLiteral("Release Name"), tr("Release Name"), 220),
                               artistColumn(tr("Artist")));
    ZVTableView *table = _releasesTable;
    // Names as plain text: the rows lead to their panes, not to the browser.
    auto *label = new ZVLabelCell;
    label->setTrackText(false);
    // Shows the label object but sorts on its name, which the longer key path reaches.
    table->addColumn(sortedColumn(QStringLiteral("Label"), tr("Label"),
                                  QStringLiteral("object.label"), label, 140,
                                  QStringLiteral("object.label.name")));
    table->addColumn(addedColumn(tr("Added")));
    _releaseDetailController = new ZVReleaseDetailController(&_controller);
    stackListAndPane(_releasesSplitView, table, _releaseDetailController->view());

    auto *filterContainer = new QWidget(_filterSplitView);
    auto *filterLayout = new QVBoxLayout(filterContainer);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    _filterController = new ZVOfInterestFilterController(&_controller);
    _filterController->setContentController(_releases.get());
    _filterController->setFilterType(0);
    // Both signals end in the same check, since a fetch can drop the shown release from the list
    // just as a filter can.
    QObject::connect(_filterController, &ZVOfInterestFilterController::filterDidChange,
                     &_controller, [this] { releasesFilterDidChange(); });
    QObject::connect(_releasesFeed, &ZVManagedObjectFeed::didFetch, &_controller,
                     [this] { releasesFilterDidChange(); });
    filterLayout->addWidget(_filterController->view());
    _filterSplitView->addWidget(_releasesSplitView);
    _filterSplitView->addWidget(filterContainer);
    // Index 1 is the filter container, so it has to be added second. The stored hidden flag refers
    // to this subview.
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
    ZVOfInterestController *controller = &_controller;
    QObject::connect(collapse, &QAbstractButton::clicked, controller, [controller, collapse] {
        controller->toggleCollapseReleaseOfInterestFilter(collapse);
    });
    // toggleCollapse only flips the state, so it is called just when the present state differs
    // from the stored one. The collapse observer is added later, in observe(), so this toggle is
    // not written back to the defaults.
    if (_filterSplitView->isCollapsibleSubviewCollapsed()
        != screensDefaults().boolForKey(ZVOfInterestController::kFilterHiddenKey))
        _filterSplitView->toggleCollapse();
}

void ZVOfInterestScreens::buildChartsScreen()
{
    _chartsView = new ZVView;
    _chartsView->setObjectName(QStringLiteral("chartsOfInterestView"));
    auto *layout = new QVBoxLayout(_chartsView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _charts = newestFirstRows();
    _chartsFeed = new ZVManagedObjectFeed(_charts.get(), &_controller);
    _chartsFeed->setEntityName(ZVOfInterestController::kChartEntity);
    QObject::connect(_chartsFeed, &ZVManagedObjectFeed::didFetch, &_controller,
                     [this] { chartsDidChange(); });

    _searchBar = new ZVSearchBarController(&_controller);
    _searchBar->setArrayController(_charts.get());
    _searchBar->setSearchType(2);
    _searchBar->setPrefix(QStringLiteral("object"));
    layout->addWidget(_searchBar->view());

    _chartsSplitView = new ZVSplitView(Qt::Vertical, _chartsView);
    _chartsSplitView->setDividerThickness(ZVSplitView::kThickDividerThickness);
    _chartsTable = makeTable(_chartsSplitView, _charts.get(),
                             nameColumn(QStringLiteral("Chart Name"), tr("Chart Name"), 240),
                             artistColumn(tr("Artist")));
    ZVTableView *table = _chartsTable;
    table->addColumn(addedColumn(tr("Added")));
    // Set here and not with the other search bar settings, because the table does not exist until
    // makeTable has run.
    _searchBar->setRelativeView(table);
    _chartDetailController = new ZVChartDetailController(&_controller);
    stackListAndPane(_chartsSplitView, table, _chartDetailController->view());
    layout->addWidget(_chartsSplitView, 1);
}

// By now the constructor has made the widgets and applied the stored collapse state, so neither
// sets off a handler. A second call would connect and register every handler again, and each
// selection change would then be handled twice.
void ZVOfInterestScreens::observe()
{
    QObject::connect(_releases.get(), &zv::ArrayController::selectionIndexesChanged, &_controller,
                     [this] { releaseSelectionChanged(); });
    QObject::connect(_charts.get(), &zv::ArrayController::selectionIndexesChanged, &_controller,
                     [this] { chartSelectionChanged(); });
    auto &center = zv::NotificationCenter::defaultCenter();
    _observers.append(center.addObserver(
        ZVSplitViewCollapsibleStateDidChangeNotification, _filterSplitView, &_controller,
        [this](const zv::Notification &) {
            // This is the flag that buildReleasesScreen compares with the split view to restore
            // the filter's state.
            screensDefaults().setBool(_filterSplitView->isCollapsibleSubviewCollapsed(),
                                      ZVOfInterestController::kFilterHiddenKey);
        }));
    _observers.append(center.addObserver(
        ZVOfInterestFilterControllerDidResetFilters, _filterController, &_controller,
        [this](const zv::Notification &) { filterDidReset(true); }));
    _observers.append(
        center.addObserver(ZVSearchBarControllerDidResetFilter, _searchBar, &_controller,
                           [this](const zv::Notification &) { filterDidReset(false); }));
}

ZVSplitView *ZVOfInterestScreens::splitViewOf(const ZVView *view) const
{
    return view == _releasesView ? _releasesSplitView : _chartsSplitView;
}

void ZVOfInterestScreens::setContext(zv::ManagedObjectContext *main)
{
    _releasesFeed->setContext(main);
    _chartsFeed->setContext(main);
    _filterController->setContext(main);
}

// Only the memory of what is shown goes; the panes keep their contents. The next selection then
// counts as another item, so even the same release is loaded into its pane anew.
void ZVOfInterestScreens::forgetShownItems()
{
    _selectedRelease.reset();
    _selectedChart.reset();
}

// --- the lists ------------------------------------------------------------------------------

void ZVOfInterestScreens::releaseSelectionChanged()
{
    // selectedRowShowingAnother has already put the new release into _selectedRelease when its
    // result is tested, so the pane gets the newly selected one. Choosing the shown release again
    // neither reloads the pane nor marks the row.
    if (const zv::ManagedObjectPtr row = selectedRowShowingAnother(*_releases, _selectedRelease)) {
        _releaseDetailController->setReleaseInfo(_selectedRelease);
        markViewed(row);
    }
}

namespace {

// Looks through the arranged rows, which leaves out those a filter hides, and compares the row's
// own "identifier" with that of a release or chart. This relies on both carrying the same number.
bool listsIdentifier(ZVPlayerContentProvider &rows, quint64 identifier)
{
    for (const QVariant &value : rows.arrangedObjects()) {
        const zv::ManagedObjectPtr row = listedRowOf(value);
        if (row && quint64(row->valueForKey("identifier").toLongLong()) == identifier)
            return true;
    }
    return false;
}

} // namespace

void ZVOfInterestScreens::releasesFilterDidChange()
{
    // Nothing shown or still listed means the pane stays. With release 42 shown, a filter that
    // hides row 42 clears the pane, while one that keeps it changes nothing.
    if (!_selectedRelease || listsIdentifier(*_releases, quint64(_selectedRelease->identifier())))
        return;
    // Not listed: the pane empties. It keeps the release, so that Reset of the filter selects
    // its row again, which shows it anew.
    _releaseDetailController->clear();
    _selectedRelease.reset();
}

void ZVOfInterestScreens::chartsDidChange()
{
    // The chart counterpart, run after each fetch of its feed: a chart whose row is gone from the
    // list leaves the pane.
    if (!_selectedChart || listsIdentifier(*_charts, quint64(_selectedChart->identifier())))
        return;
    _chartDetailController->clear();
    _selectedChart.reset();
}

void ZVOfInterestScreens::chartSelectionChanged()
{
    if (const zv::ManagedObjectPtr row = selectedRowShowingAnother(*_charts, _selectedChart)) {
        _chartDetailController->setChart(_selectedChart);
        markViewed(row);
    }
}

void ZVOfInterestScreens::markViewed(const zv::ManagedObjectPtr &row)
{
    if (row->valueForKey("viewed").toBool())
        return;
    // Left unsaved: the next save of the main context takes it along.
    row->setValue(true, "viewed");
    _controller.updatePlayedColumn();
}

void ZVOfInterestScreens::markAll(bool releases, const char *key)
{
    _controller.context(); // the lists follow the store's rows
    // Takes the arranged rows, so those hidden by the filter or search keep their old value. key
    // names a row attribute, which is set to true, never back to false.
    for (const QVariant &value : (releases ? _releases : _charts)->arrangedObjects())
        if (const zv::ManagedObjectPtr row = listedRowOf(value))
            row->setValue(true, QString::fromLatin1(key));
    (releases ? _releasesTable : _chartsTable)->viewport()->update();
    _controller.saveMainContext();
}

// The selection change can set off the selection handlers, which load the pane and mark the row
// viewed. An index of -1 still reaches setSelectionIndex but is not scrolled to.
void ZVOfInterestScreens::selectRow(ZVPlayerContentProvider *rows, ZVTableView *table,
                                    qsizetype index)
{
    rows->setSelectionIndex(index);
    if (index >= 0 && table->model())
        table->scrollTo(table->model()->index(int(index), 0));
}

void ZVOfInterestScreens::removeSelectedItems(ZVTableView *table, zv::ManagedObjectContext &main)
{
    const bool releases = table && table == _releasesTable;
    if (!table || (!releases && table != _chartsTable))
        return;
    ZVPlayerContentProvider *rows = releases ? _releases.get() : _charts.get();
    // Taken before the rows go, since the indexes are needed twice below: for the removal, and for
    // choosing the next row.
    const QList<qsizetype> selection = rows->selectionIndexes();
    if (selection.isEmpty())
        return;
    for (const QVariant &value : rows->selectedObjects())
        if (const zv::ManagedObjectPtr row = listedRowOf(value))
            main.deleteObject(row);
    // Comes after the deletions, which need selectedObjects to still return the rows. The list is
    // shortened at once, so the count below is that of the rows left.
    rows->removeObjectsAtArrangedObjectIndexes(selection);
    _controller.saveMainContext();

    const qsizetype left = rows->arrangedCount();
    const qsizetype first = selection.first();
    // With no row to select next, no selection handler would replace the pane's item, so it is
    // emptied here.
    if (left == 0) {
        if (releases) {
            _releaseDetailController->clear();
            _selectedRelease.reset();
        } else {
            _chartDetailController->clear();
            _selectedChart.reset();
        }
    } else if (first < left) {
        // The first removed index now holds the row that came after: taking rows 1 and 2 out of
        // five leaves three, and index 1 is the former row 3.
        selectRow(rows, table, first);
    } else if (first == left) {
        // Equal means that the removed rows ran to the end of the list: removing row 4 of five,
        // counted from 0, leaves four, so row 3 is selected.
        selectRow(rows, table, left - 1);
    }
    _controller.redrawSourceList();
    _controller.updateDockTile();
}

void ZVOfInterestScreens::filterDidReset(bool releases)
{
    if (!_controller.context())
        return;
    // Asks the pane, not _selectedRelease, because releasesFilterDidChange has reset that when the
    // filter hid the release. As it is empty then, selecting the row again counts as a new item
    // and fills the pane.
    const qint64 identifier
        = releases
              ? (_releaseDetailController->releaseInfo()
                     ? _releaseDetailController->releaseInfo()->identifier()
                     : 0)
              : (_chartDetailController->chart() ? _chartDetailController->chart()->identifier()
                                                 : 0);
    if (!identifier)
        return;
    ZVPlayerContentProvider *rows = releases ? _releases.get() : _charts.get();
    ZVTableView *table = releases ? _releasesTable.data() : _chartsTable.data();
    const qsizetype index = rows->indexOfItemForIdentifier(identifier);
    if (index < 0)
        return;
    selectRow(rows, table, index);
    table->setFocus(Qt::OtherFocusReason);
}

void ZVOfInterestScreens::forgetListedRelevance()
{
    // Goes through content(), not the arranged rows, so releases that the filter hides lose their
    // relevance as well. Rows whose object is no release are passed over.
    for (const QVariant &row : _releases->content())
        if (const zv::ManagedObjectPtr entry = listedRowOf(row))
            if (const ZVReleasePtr release
                = zvObjectFromVariant<ZVRelease>(entry->valueForKey("object")))
                ZVItemState::setRelevance(*release, 0);
    _releasesTable->viewport()->update();
}

// --- saved selections -----------------------------------------------------------------------

void ZVOfInterestScreens::saveSelections()
{
    const auto store = [](ZVPlayerContentProvider *rows, const QString &key) {
        const QVariantList selected = rows->selectedObjects();
        // No selection removes the key instead of storing 0, so that loadSelections can tell that
        // nothing was selected and picks the first row. Of several selected rows only the first is
        // kept.
        if (selected.isEmpty())
            screensDefaults().removeObjectForKey(key);
        else
            screensDefaults().setInteger(listedIdentifierOf(listedRowOf(selected.first())), key);
    };
    store(_releases.get(), ZVOfInterestController::kSelectedReleaseKey);
    store(_charts.get(), ZVOfInterestController::kSelectedChartKey);
}

void ZVOfInterestScreens::loadSelections(zv::ManagedObjectContext *main)
{
    const auto restore = [this, main](ZVPlayerContentProvider *rows, ZVTableView *table,
                                      const QString &key, const char *templateName) {
        if (!rows->selectionIndexes().isEmpty())
            return;
        // Without a stored identifier the first row is selected, which needs no context. An empty
        // list stays without a selection.
        if (!screensDefaults().hasUserValueForKey(key)) {
            if (rows->arrangedCount() > 0)
                selectRow(rows, table, 0);
            return;
        }
        const qint64 identifier = screensDefaults().integerForKey(key);
        // The stored number is looked up in the store, so a row deleted since gives null and
        // leaves the list unselected; so does a missing context.
        const zv::ManagedObjectPtr row = main ? ZVExtensions::fetchFirstFor(
                                             *main, identifier, QString::fromLatin1(templateName))
                                              : nullptr;
        if (!row)
            return;
        // Two lookups: this one finds the row in the whole content, the one below its position in
        // the arranged list, which can differ once the list is sorted or filtered. With row 42
        // third in the content but the newest, the table has to select index 0, not 2.
        const qsizetype index = rows->indexOfContentObject(QVariant::fromValue(row));
        if (index >= 0)
            selectRow(rows, table, rows->indexOfItemForIdentifier(identifier));
    };
    restore(_releases.get(), _releasesTable, ZVOfInterestController::kSelectedReleaseKey,
            "releaseOfInterestForIdentifier");
    restore(_charts.get(), _chartsTable, ZVOfInterestController::kSelectedChartKey,
            "chartOfInterestForIdentifier");
}
