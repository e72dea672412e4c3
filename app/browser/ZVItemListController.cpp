/*
 * Keeps a table of store items and the detail pane under it in step. A subclass first calls
 * buildList, which makes the split, the table and the rows controller, and then awakeList, which
 * wires them to the pane. Rows arrive through setRows; didReplaceRows then picks a row, and the
 * selection travels through selectionDidChange to showSelectedItem, or clears the pane when there
 * is nothing to show. The subclass's listedItem filters each row on the way, so code here has to
 * expect null items.
 */
#include "ZVItemListController.h"
#include "ZVServices.h"

#include "ZVItemMenuEntries.h"

#include "ListResources.h"
#include "ZVItem.h"
#include "ZVItemDetailController.h"
#include "ZVListSupport.h"
#include "ZVOfInterestFlagTransformer.h"
#include "ZVSplitView.h"
#include "ZVTableView.h"
#include "FlushLayout.h"
#include "ZVView.h"
#include "ui/ArrayController.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// Whether the list may take the focus on its own: neither it nor a controller it sits in was
// told not to make its view active (a page embedded beside a field the user types into).
bool mayTakeFocusOnItsOwn(const ZVController *list)
{
    // The walk starts at the list itself and follows QObject parents to the top. Owners that are
    // not controllers are passed over, and one refusing controller at any level is enough to say
    // no.
    for (const QObject *owner = list; owner; owner = owner->parent()) {
        const auto *controller = qobject_cast<const ZVController *>(owner);
        if (controller && !controller->automaticallyMakeViewActive())
            return false;
    }
    return true;
}

} // namespace

ZVItemListController::ZVItemListController(QObject *parent)
    : ZVController(parent)
{
    zvInitListResources();
    ZVOfInterestFlagTransformer::registerOnce();
}

ZVItemListController::~ZVItemListController()
{
    ZVListSupport::removeObservers(_observers);
}

ZVSplitView *ZVItemListController::buildList(QWidget *parent)
{
    _listSplitView = new ZVSplitView(Qt::Vertical, parent);
    _listSplitView->setDividerThickness(ZVSplitView::kThickDividerThickness);
    _rowsController = new zv::ArrayController(this);
    _listTableView = new ZVTableView(_listSplitView);
    _listTableView->setController(_rowsController);
    _paneContentView = new QWidget(_listSplitView);
    zv::flushColumn(_paneContentView, 0);
    _listSplitView->addWidget(_listTableView);
    _listSplitView->addWidget(_paneContentView);

    auto *menu = new QMenu(_listTableView);
    // The submenu is still empty here; awakeList hands it to attachOfInterestMenu.
    _ofInterestContextMenu = menu->addMenu(tr("Of Interest"));
    ZVItemMenuEntries::prepend(menu, _listTableView);
    _listTableView->setTableMenu(menu);
    _listTableView->verticalHeader()->setDefaultSectionSize(34);
    return _listSplitView;
}

void ZVItemListController::addPlayedColumn()
{
    _listTableView->addColumn(ZVListSupport::playedColumn());
}

void ZVItemListController::addFlagsColumn()
{
    _listTableView->addColumn(ZVListSupport::flagsColumn());
}

void ZVItemListController::awakeList(const QString &sortKey, ZVItemDetailController *pane)
{
    ZVTableView *table = _listTableView;
    table->setEventDelegate(this);
    table->setTableDelegate(this);
    ZVListSupport::highlightItemStates(table);
    // The false asks for descending order, which puts the newest item on top.
    _rowsController->setSortDescriptors({{sortKey, false, zv::SortComparison::Compare}});
    // selectionDidChange uses _pane without checking it, so rows may be set only after awakeList
    // has stored the pane.
    connect(_rowsController, &zv::ArrayController::selectionIndexesChanged, this,
            [this] { selectionDidChange(); });
    _pane = pane;
    _paneContentView->layout()->addWidget(pane->view());
    ZVServices::attachOfInterestMenu(_ofInterestContextMenu);
    // Equal sizes with equal stretch factors start the table and the pane at half the height each
    // and share later resizing evenly.
    _listSplitView->setSizes({300, 300});
    _listSplitView->setStretchFactor(0, 1);
    _listSplitView->setStretchFactor(1, 1);

    _observers += ZVListSupport::observePlayedAndRelevance(this, _listTableView, _rowsController,
                                                           kPlayedStatusColumn);
}

// --- rows

ZVItemPtr ZVItemListController::itemAtRow(int row) const
{
    return listedItem(zvObjectFromVariant<ZVObject>(_rowsController->arrangedObjectAt(row)));
}

void ZVItemListController::didReplaceRows(const ZVObjectPtr &select)
{
    _listTableView->resetTracking();
    int row = 0;
    // A null select keeps row 0. If nothing matches, the loop runs out with row equal to the
    // count: with 5 rows, row ends at 5, one past the last.
    if (select) {
        const int count = _rowsController->arrangedCount();
        for (row = 0; row < count; ++row) {
            const ZVItemPtr listed = itemAtRow(row);
            if (listed && listed->isEqual(select.get()))
                break;
        }
    }
    // When the index is not taken, the pane is refreshed by hand, since it could otherwise go on
    // showing an item of the previous rows.
    if (!_rowsController->setSelectionIndex(row))
        selectionDidChange();
    if (mayTakeFocusOnItsOwn(this))
        makeActive();
}

void ZVItemListController::clear()
{
    _rowsController->setContent({});
}

void ZVItemListController::makeActive()
{
    _listTableView->setFocus(Qt::OtherFocusReason);
}

bool ZVItemListController::containsItem(const ZVObjectPtr &item) const
{
    // An object of another class comes back null from listedItem and so counts as not contained.
    // The match is by identifier, so a different copy of the same item is found too.
    const ZVItemPtr wanted = listedItem(item);
    if (!wanted)
        return false;
    for (int row = 0; row < _rowsController->arrangedCount(); ++row) {
        const ZVItemPtr listed = itemAtRow(row);
        if (listed && listed->identifier() == wanted->identifier())
            return true;
    }
    return false;
}

bool ZVItemListController::selectPlayingItem(const ZVItemPtr &playing, const ZVTrackPtr &current)
{
    if (!playing)
        return false;
    for (int row = 0; row < _rowsController->arrangedCount(); ++row) {
        const ZVItemPtr listed = itemAtRow(row);
        if (listed && listed->identifier() == playing->identifier()) {
            // The row comes first, because selecting it makes the pane switch to this item. The
            // pane then selects the track, or keeps it until the item's tracks are there.
            ZVListSupport::selectAndShowRow(*_rowsController, _listTableView, row);
            _pane->selectTrack(current);
            return true;
        }
    }
    return false;
}

void ZVItemListController::selectionDidChange()
{
    const QVariantList selected = _rowsController->selectedObjects();
    ZVItemPtr item;
    // Only the first selected object reaches the pane. An empty selection and an object that is
    // not of the listed class both leave item null, which clears the pane.
    if (!selected.isEmpty())
        item = listedItem(zvObjectFromVariant<ZVObject>(selected.first()));
    if (!item)
        _pane->clear();
    else
        showSelectedItem(item);
}

// --- table delegate

QString ZVItemListController::tableToolTip(ZVTableView *, const QString &columnIdentifier, int row)
{
    const ZVItemPtr item = itemAtRow(row);
    return item ? ZVListSupport::markToolTip(*item, columnIdentifier) : QString();
}

void ZVItemListController::tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                                                int row)
{
    tableViewWillDisplayCell(table, columnIdentifier, row);
}
