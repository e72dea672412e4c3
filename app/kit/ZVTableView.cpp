// The item table itself: its set-up, columns, the rows and selection it mirrors from its
// array controller, and the drawing of stripes, tints and the selection under the cells.
// Column layouts, hover tracking, actions and the clipboard are in the ZVTableView*.cpp
// files beside this one.
#include "ZVTableView.h"

#include "ZVServices.h"
#include "ZVScroller.h"
#include "ZVStandardTextCell.h"
#include "ZVTableCell.h"
#include "ZVTableModel.h"
#include "ZVTableViewCornerView.h"
#include "ZVTableViewDelegate.h"
#include "ZVTableViewHeaderView.h"
#include "ZVTheme.h"

#include "ZVItem.h"
#include "ZVObject.h"

#include "foundation/UserDefaults.h"
#include "ui/ArrayController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

constexpr int kDefaultRowHeight = 20;

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// One row-tint rule: the table flag, the colour-set setting and the item test.
struct TintRule
{
    bool enabled;
    // Zero means no colour set, which switches the rule off even when its flag is on.
    qint64 set;
    bool (*test)(const ZVItem &item);
};

bool isOfInterest(const ZVItem &item)
{
    return item.relevance() == 2;
}

} // namespace

ZVTableView::ZVTableView(QWidget *parent)
    : QTableView(parent)
{
    // The destructor takes the table out again, so the set holds no pointer to a destroyed table.
    liveTables().insert(this);
    _model = new ZVTableModel(this);
    _header = new ZVTableViewHeaderView(this);
    setHorizontalHeader(_header);
    // setModel() creates the selection model, so the connection to selectionModel() further down
    // has to come after it.
    setModel(_model);

    // The table draws stripes, tints and the selection itself, before the cells.
    setShowGrid(false);
    setAlternatingRowColors(false);
    setWordWrap(false);
    // Tab moves the focus on to the screen's next control; the arrows move between rows.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(true);
    // Rows can be dragged out, and the table accepts no drops.
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    // Without this, Qt sends move events only while a button is held, and hovering over a link
    // would go unnoticed.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    ZVScroller::install(this);
    // Draws the columns that bring no cell of their own; cellForColumn() falls back to it too.
    setItemDelegate(new ZVStandardTextCell(this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    viewport()->setAutoFillBackground(false);
    // paintRows() covers every pixel of the viewport with opaque stripes, so the widgets
    // behind the table need not be drawn first whenever its rows change.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // Whatever the style, it finds nothing to draw for rows and selections.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Highlight})
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            colours.setColor(group, role, Qt::transparent);
    setPalette(colours);

    // The header image continues above the vertical scroll bar.
    _cornerView = new ZVTableViewCornerView;
    _cornerView->setFixedHeight(_header->height());
    addScrollBarWidget(_cornerView, Qt::AlignTop);

    connect(_header, &QHeaderView::sortIndicatorChanged, this,
            &ZVTableView::sortIndicatorDidChange);
    // This signal also fires when code changes a width, as addColumn() does, and not only when the
    // user drags a header edge.
    connect(_header, &QHeaderView::sectionResized, this, [this] { scheduleLayoutSave(); });
    connect(_header, &QHeaderView::sectionMoved, this, [this] { scheduleLayoutSave(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVTableView::viewSelectionDidChange);

    zv::NotificationCenter &center = zv::NotificationCenter::defaultCenter();
    // The callbacks capture this table, so the destructor must remove both observers.
    _columnObserver = center.addObserver(
        ZVTableViewColumnHideStateDidChangeNotification, nullptr, this,
        [this](const zv::Notification &notification) { columnHideStateDidChange(notification); });
    _themeObserver = center.addObserver(ZVThemeDidChangeNotification, nullptr, this,
                                        [this](const zv::Notification &) {
                                            // The rows and the header are drawn on separate
                                            // viewports, so a new theme has to repaint both.
                                            viewport()->update();
                                            _header->viewport()->update();
                                        });
}

ZVTableView::~ZVTableView()
{
    liveTables().remove(this);
    zv::NotificationCenter &center = zv::NotificationCenter::defaultCenter();
    center.removeObserver(_columnObserver);
    center.removeObserver(_themeObserver);
}

// --- set-up ---------------------------------------------------------------------------------

void ZVTableView::setController(zv::ArrayController *controller)
{
    // Setting the same controller again must stop here, or its signals would be connected a second
    // time.
    if (_controller == controller)
        return;
    // Otherwise changes in the old controller's list would go on resetting this table.
    if (_controller)
        disconnect(_controller, nullptr, this, nullptr);
    _controller = controller;
    if (controller) {
        connect(controller, &zv::ArrayController::arrangedObjectsChanged, this,
                &ZVTableView::arrangedObjectsDidChange);
        connect(controller, &zv::ArrayController::selectionIndexesChanged, this,
                &ZVTableView::controllerSelectionDidChange);
        connect(controller, &zv::ArrayController::sortDescriptorsChanged, _header->viewport(),
                qOverload<>(&QWidget::update));
        // The controller's destruction is handled like a change of its rows, so that the view lays
        // itself out anew.
        connect(controller, &QObject::destroyed, this, &ZVTableView::arrangedObjectsDidChange);
    }
    arrangedObjectsDidChange();
}

void ZVTableView::setPrefix(const QString &prefix)
{
    // This is the key path itemValue() follows from an arranged row to its item. An empty prefix
    // becomes "self", the same default that columns use.
    _prefix = prefix.isEmpty() ? QStringLiteral("self") : prefix;
    viewport()->update();
}

ZVTableViewDelegate *ZVTableView::tableDelegate() const
{
    return _tableDelegate.get();
}

void ZVTableView::setTableDelegate(ZVTableViewDelegate *delegate)
{
    _tableDelegate.set(delegate);
}

QMenu *ZVTableView::tableMenu() const
{
    return _tableMenu;
}

void ZVTableView::setTableMenu(QMenu *menu)
{
    _tableMenu = menu;
}

void ZVTableView::setHighlightItemsOfInterest(bool on)
{
    // The flag alone gives no tint: paintRows() also needs a colour set other than zero in the
    // matching setting. The three setters below work the same way.
    _highlightOfInterest = on;
    viewport()->update();
}

void ZVTableView::setHighlightItemsInCrate(bool on)
{
    _highlightInCrate = on;
    viewport()->update();
}

void ZVTableView::setHighlightItemsPurchased(bool on)
{
    _highlightPurchased = on;
    viewport()->update();
}

void ZVTableView::setHighlightItemsRestricted(bool on)
{
    _highlightRestricted = on;
    viewport()->update();
}

// --- columns --------------------------------------------------------------------------------

void ZVTableView::addColumn(const ZVTableColumn &column)
{
    ZVTableColumn added = column;
    // Only a null title is replaced. An empty but non-null one stays empty, which suits a column
    // whose header draws an image.
    if (added.title.isNull())
        added.title = added.identifier;
    // The model takes its column count from _columns, so the append has to happen between the two
    // calls.
    _model->columnsWillChange();
    _columns.append(added);
    _model->columnsDidChange();
    // The reset drops the view's selection, not the list's: a table built for a list that
    // already has a selection (a screen built on first use) shows it.
    if (_controller && !_controller->selectionIndexes().isEmpty())
        controllerSelectionDidChange();
    // The new column is the last one: with six columns its logical index is 5.
    const int logical = int(_columns.size()) - 1;
    if (added.cell) {
        // Qt's views do not own their delegates, so the table becomes the cell's parent and
        // deletes it along with itself.
        added.cell->setParent(this);
        setItemDelegateForColumn(logical, added.cell);
    }
    _header->resizeSection(logical, added.width);
    // The header has a single minimum for all sections, so it is only ever lowered here. Starting
    // from 30, columns with minimums of 40, 20 and 25 leave it at 20.
    _header->setMinimumSectionSize(std::min(_header->minimumSectionSize(), added.minimumWidth));
    setColumnHidden(logical, added.hidden, false);
}

int ZVTableView::columnWithIdentifier(const QString &identifier) const
{
    for (int i = 0; i < _columns.size(); ++i)
        if (_columns.at(i).identifier == identifier)
            return i;
    return -1;
}

ZVTableCell *ZVTableView::cellForColumn(int logicalIndex) const
{
    // A column without its own delegate gives null, and casting null gives null, so the search
    // goes on to the table's default cell. The result is null only when that is not a ZVTableCell
    // either.
    if (auto *cell = qobject_cast<ZVTableCell *>(itemDelegateForColumn(logicalIndex)))
        return cell;
    return qobject_cast<ZVTableCell *>(itemDelegate());
}

void ZVTableView::setHeaderImageNamed(const QString &imageName, const QString &identifier)
{
    const int logical = columnWithIdentifier(identifier);
    if (logical < 0)
        return;
    _columns[logical].headerImageName = imageName;
    _header->viewport()->update();
}

int ZVTableView::sortedColumn(bool *ascending) const
{
    if (!_controller || _controller->sortDescriptors().isEmpty())
        return -1;
    // Only the first sort descriptor marks a column. If two columns share its key path, the one
    // added first is returned. The ascending argument is written only on a match, so a caller that
    // gets -1 must not rely on it.
    const zv::SortDescriptor primary = _controller->sortDescriptors().first();
    for (int i = 0; i < _columns.size(); ++i)
        if (!_columns.at(i).sortKeyPath.isEmpty() && _columns.at(i).sortKeyPath == primary.keyPath) {
            if (ascending)
                *ascending = primary.ascending;
            return i;
        }
    return -1;
}

// --- rows -----------------------------------------------------------------------------------

int ZVTableView::rowCount() const
{
    return _controller ? int(_controller->arrangedCount()) : 0;
}

QVariant ZVTableView::rowObject(int row) const
{
    return _controller ? _controller->arrangedObjectAt(row) : QVariant();
}

QVariant ZVTableView::itemValue(int row) const
{
    // A row outside the list, such as -1 or one left over from a longer list, gives an empty value
    // and is not passed to the controller.
    if (!_controller || row < 0 || row >= rowCount())
        return QVariant();
    return _controller->valueForKeyPath(_controller->arrangedObjectAt(row), _prefix);
}

ZVObjectPtr ZVTableView::objectAtRow(int row) const
{
    return zv::archivableCast<ZVObject>(itemValue(row));
}

QList<int> ZVTableView::selectedRows() const
{
    QList<int> rows;
    if (!_controller)
        return rows;
    // The controller's selection is the one that counts; the view's selection model mirrors it and
    // is empty just after a model reset.
    const QList<qsizetype> selection = _controller->selectionIndexes();
    rows.reserve(selection.size());
    for (qsizetype index : selection)
        rows.append(int(index));
    return rows;
}

QList<ZVObjectPtr> ZVTableView::itemsAtRows(const QList<int> &rows) const
{
    QList<ZVObjectPtr> items;
    items.reserve(rows.size());
    // Rows without a store object are skipped, so the result can be shorter than the list of rows,
    // and positions in the two need not match.
    for (int row : rows)
        if (ZVObjectPtr object = objectAtRow(row))
            items.append(object);
    return items;
}

QList<ZVObjectPtr> ZVTableView::selectedItems() const
{
    return itemsAtRows(selectedRows());
}

QModelIndex ZVTableView::modelIndex(int row, int column) const
{
    return _model->index(row, column);
}

void ZVTableView::arrangedObjectsDidChange()
{
    _model->reset();
    // The rows are laid out now rather than on the next pass of the event loop, so that the
    // change is drawn in one repaint, not in one for the reset and another for the layout.
    executeDelayedItemsLayout();
    // The scroll bars follow their new ranges now too: the scroll area would show or hide
    // them on a later pass, after the rows were drawn once at the width they leave.
    QEvent layoutRequest(QEvent::LayoutRequest);
    // sendEvent() delivers the event before it returns, which is why it can live on the stack.
    QCoreApplication::sendEvent(this, &layoutRequest);
    // A press begun before the change may refer to a row that now shows another item, so it is
    // forgotten.
    _press = Press();
    // The reset emptied the view's selection without emitting selectionChanged, so the controller
    // still has its own, and it is shown again here.
    controllerSelectionDidChange();
    startTracking();
}

void ZVTableView::controllerSelectionDidChange()
{
    // The flag is shared with viewSelectionDidChange(). The select() call below makes the view
    // report a change, which would otherwise be written back to the controller, and a write to the
    // controller would come back here in the same way.
    if (_syncingSelection)
        return;
    _syncingSelection = true;
    QItemSelection selection;
    const QList<int> rows = selectedRows();
    // With no columns this is 0, modelIndex() then gives invalid indexes, and the selection stays
    // empty.
    const int lastColumn = std::max(0, columnCount() - 1);
    // Consecutive rows are joined into one range, so that a long selection does not become one
    // range per row. Rows 2, 3, 4 and 7 give two ranges, 2 to 4 and 7 to 7. Rows out of order are
    // still selected, only in more ranges.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        selection.select(modelIndex(rows.at(i), 0), modelIndex(rows.at(j), lastColumn));
        i = j + 1;
    }
    // Replaces the old selection, so an empty list of rows clears it. The current index, from
    // which the arrow keys move, stays as it is.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    _syncingSelection = false;
    viewport()->update();
}

void ZVTableView::viewSelectionDidChange()
{
    // Done before the check, so that a change made by the controller is drawn as well. paintRows()
    // fills the selection across the full width, also beyond the last column, where no cell would
    // be repainted.
    viewport()->update();
    if (_syncingSelection || !_controller)
        return;
    _syncingSelection = true;
    QList<qsizetype> rows;
    // The ranges come in the order the selection model keeps them, so the rows passed on are not
    // necessarily ascending.
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    _controller->setSelectionIndexes(rows);
    _syncingSelection = false;
}

bool ZVTableView::isRowHighlighted(int row) const
{
    // focusWidget() also names the child that would get the focus once the window is activated, so
    // a selected row stays highlighted while its window is in the background.
    // drawsActiveSelection() is stricter: it needs the real focus, an active window and an active
    // application.
    return window()->focusWidget() == this && selectionModel()->isRowSelected(row, QModelIndex());
}

bool ZVTableView::drawsActiveSelection() const
{
    return hasFocus() && window()->isActiveWindow()
           && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// --- drawing --------------------------------------------------------------------------------

void ZVTableView::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class opens its own on the same
        // viewport, as a widget can have only one active painter at a time. The cells are then
        // drawn over the finished background.
        QPainter painter(viewport());
        paintRows(painter, event->rect());
    }
    QTableView::paintEvent(event);
}

void ZVTableView::paintRows(QPainter &painter, const QRect &clip)
{
    const ZVTheme &theme = ZVTheme::theme();
    const QList<QColor> stripes = theme.tableRowBackgroundColours();
    // Rows take the theme's first two colours in turn, by even and odd row number; black stands in
    // for a missing one.
    auto stripe = [&](int row) { return stripes.value(row % 2, QColor(Qt::black)); };
    const int width = viewport()->width();
    const int rows = rowCount();
    const int defaultHeight = verticalHeader()->defaultSectionSize();

    // The settings are read at every redraw, so a change shows at once.
    const std::array<TintRule, 4> rules{{
        {_highlightPurchased, defaults().integerForKey(QStringLiteral("tableHighlightItemsPurchased")),
         [](const ZVItem &item) { return ZVServices::hasBeenPurchased(item); }},
        {_highlightRestricted,
         defaults().integerForKey(QStringLiteral("tableHighlightItemsRestrictions")),
         [](const ZVItem &item) { return ZVServices::isPurchaseRestricted(item); }},
        {_highlightInCrate, defaults().integerForKey(QStringLiteral("tableHighlightItemsInCrate")),
         [](const ZVItem &item) { return ZVServices::isInCrate(item); }},
        {_highlightOfInterest,
         defaults().integerForKey(QStringLiteral("tableHighlightItemsOfInterest")), &isOfInterest},
    }};
    // When no rule can apply, the loop below skips fetching and casting the item of each row,
    // which matters as this runs at each repaint.
    const bool anyRule = std::any_of(rules.begin(), rules.end(),
                                     [](const TintRule &rule) { return rule.enabled && rule.set; });
    const QColor selectionColour = drawsActiveSelection() ? theme.tableSelectionActiveColour()
                                                          : theme.tableSelectionInactiveColour();

    // The rows in the clip rectangle, then stripes on below the last row.
    int first = 0;
    int y = 0;
    if (rows > 0) {
        // rowAt() gives -1 where there is no row. If the clip starts above the first row, drawing
        // starts at row 0, otherwise past the end. With three rows of 20 pixels, unscrolled, and a
        // clip top of 70, first becomes 3 and y becomes 40 + 20 = 60, where the empty stripes
        // begin.
        first = rowAt(clip.top());
        if (first < 0)
            first = clip.top() < rowViewportPosition(0) ? 0 : rows;
        y = first < rows ? rowViewportPosition(first)
                         : rowViewportPosition(rows - 1) + rowHeight(rows - 1);
    }
    for (int row = first; row < rows && y <= clip.bottom(); ++row) {
        const int height = rowHeight(row);
        const QRect rect(0, y, width, height);
        QColor colour = stripe(row);
        if (anyRule) {
            if (const ZVItemPtr item = zv::archivableCast<ZVItem>(itemValue(row))) {
                // The order of the rules is their priority, and the first that fits ends the
                // search: an item both purchased and in the crate gets the purchased tint if that
                // rule is on and has a set.
                for (const TintRule &rule : rules) {
                    if (!rule.enabled || rule.set == 0 || !rule.test(*item))
                        continue;
                    // The tint replaces the stripe but keeps the alternation, taking the set's
                    // colour for an even or odd row. If the set lacks that colour, the plain
                    // stripe remains.
                    colour = theme.coloursForSet(unsigned(rule.set)).value(row % 2, colour);
                    break;
                }
            }
        }
        painter.fillRect(rect, colour);
        // Painted on top of the stripe or tint, so a translucent selection colour lets it show
        // through.
        if (selectionModel()->isRowSelected(row, QModelIndex()))
            painter.fillRect(rect, selectionColour);
        y += height;
    }
    // Numbering goes on from the row count, so the pattern does not break at the end of the list:
    // after three rows the next stripe is 3 % 2 = 1, the odd colour. If the rows already reached
    // the bottom of the clip, y is past it and nothing is drawn.
    for (int row = std::max(first, rows); y <= clip.bottom(); ++row) {
        painter.fillRect(QRect(0, y, width, defaultHeight), stripe(row));
        y += defaultHeight;
    }
}

void ZVTableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Focus decides both the selection colour and whether cells draw as highlighted, so all
    // visible rows are repainted here and in focusOutEvent().
    viewport()->update();
}

void ZVTableView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void ZVTableView::changeEvent(QEvent *event)
{
    // The selection colour also depends on whether the window is active, so it is redrawn when
    // that changes.
    if (event->type() == QEvent::ActivationChange)
        viewport()->update();
    QTableView::changeEvent(event);
}
