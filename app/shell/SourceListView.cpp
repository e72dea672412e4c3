/*
 * Shows a SourceListModel as a tree that paints its own background, selection, disclosure
 * triangles, focus ring and drop mark. Expansion runs both ways: inserted or reset rows are opened
 * from the state of their items, and each opening or closing in the view is written back to the
 * item and, with autosave on, stored as index paths. Drags are resolved to a parent and child
 * position, then decided by the controller of the target item if it is a content provider. The
 * model pointer is used without null checks throughout, which is why setController() refuses null.
 */
#include "SourceListView.h"

#include "SourceItem.h"
#include "SourceListCell.h"
#include "SourceListContentProvider.h"
#include "SourceListModel.h"
#include "ZVController.h"

#include "ZVOutlineView.h"
#include "ZVTheme.h"
#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>

#include <mutex>

// The resource file of the shell's static library (which the linker would otherwise leave
// out); registered at global scope, as the resource compiler names it.
static void initShellResources()
{
    // Runs the registration once, however often highlightRenderer() calls this.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(shellcontrollers); });
}

namespace {

constexpr int kIndentation = 12;
// Room of the missing disclosure triangle that a header row takes.
constexpr int kGroupCellShift = 12;
const QColor kActiveLineColour(0, 0, 0);
const QColor kInactiveLineColour(38, 38, 38);
const QColor kFocusRingColour(0x4a, 0x8f, 0xe8);

QSvgRenderer &highlightRenderer(bool active)
{
    // Must come before the static renderers below: they load their files when constructed, on the
    // first call only, and would stay empty if the resources were not registered by then.
    initShellResources();
    static QSvgRenderer activeImage(QStringLiteral(":/shell/images/source_highlight_active.svg"));
    static QSvgRenderer inactiveImage(
        QStringLiteral(":/shell/images/source_highlight_inactive.svg"));
    return active ? activeImage : inactiveImage;
}

} // namespace

SourceListView::SourceListView(QWidget *parent)
    : QTreeView(parent)
{
    _controller = new SourceListModel(this);
    setModel(_controller);
    _sourceCell = new SourceListCell(this);
    setItemDelegate(_sourceCell);

    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click leaves the focus on the screen shown; Tab reaches the list, whose arrows then
    // move between its rows.
    setFocusPolicy(Qt::TabFocus);
    setIndentation(kIndentation);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setUniformRowHeights(true);
    setAnimated(false);
    setFrameShape(QFrame::NoFrame);
    setDropIndicatorShown(false);
    setAutoFillBackground(true);

    // The selection is drawn by the list itself; the style draws none.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    setPalette(palette);

    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { itemExpandedStateChanged(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { itemExpandedStateChanged(index, false); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &SourceListView::activeStateChanged);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &SourceListView::activeStateChanged);
    // The model is set already, so this call only connects its signals and clears the selection.
    setController(_controller);
    activeStateChanged();
}

SourceListView::~SourceListView()
{
    // The zero timer is bound to this view and cannot fire once the view is gone, so a save still
    // waiting has to be written here, while the model and the expanded state can still be read.
    if (_expandedItemsSavePending)
        saveExpandedItems();
}

void SourceListView::setController(SourceListModel *controller)
{
    if (!controller)
        return;
    // Setting the model comes before the connections below. Qt calls slots in the order they were
    // connected, so QTreeView has handled new or reset rows by the time this class's slots expand
    // them.
    if (controller != model())
        setModel(controller);
    if (_controller && _controller != controller)
        disconnect(_controller, nullptr, this, nullptr);
    _controller = controller;
    // Unique connections let the method be called again with the same controller without handling
    // its rows twice.
    connect(controller, &QAbstractItemModel::rowsInserted, this, &SourceListView::rowsWereInserted,
            Qt::UniqueConnection);
    connect(controller, &QAbstractItemModel::modelReset, this, &SourceListView::modelWasReset,
            Qt::UniqueConnection);
    clearSelection();
}

void SourceListView::expandTree(const QModelIndex &index)
{
    // Rows without a disclosure triangle stay open, and rows read again keep the expanded
    // state of their items.
    SourceItem *item = _controller->itemForIndex(index);
    if (item && (!item->isExpandable() || item->isExpanded()))
        expand(index);
    // Goes down even below a row left closed: the view remembers the state of hidden rows, so
    // opening that row later shows its nested rows as they were.
    for (int row = 0; row < _controller->rowCount(index); ++row)
        expandTree(_controller->index(row, 0, index));
}

void SourceListView::rowsWereInserted(const QModelIndex &parent, int first, int last)
{
    for (int row = first; row <= last; ++row)
        expandTree(_controller->index(row, 0, parent));
}

void SourceListView::modelWasReset()
{
    // A reset has made QTreeView forget which rows were expanded, so the whole tree is opened
    // again from its items. An empty model passes -1 as the last row and the loop does not run.
    clearSelection();
    rowsWereInserted(QModelIndex(), 0, _controller->rowCount() - 1);
}

SourceItem *SourceListView::selectedItem() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // No selected row, or more than one, counts as no selected item.
    if (rows.size() != 1)
        return nullptr;
    return _controller->itemForIndex(rows.first());
}

bool SourceListView::isExpandableIndex(const QModelIndex &index) const
{
    const SourceItem *item = _controller->itemForIndex(index);
    return item && item->isExpandable();
}

QRectF SourceListView::frameOfCell(const QModelIndex &index, const QRect &cellRect) const
{
    QRectF frame = cellRect;
    const SourceItem *item = _controller->itemForIndex(index);
    // A header row that cannot be expanded shows no triangle, so its cell takes that room: a cell
    // 100 wide at x 12 becomes 112 wide at x 0. setLeft() moves only the left edge; the right one
    // stays.
    if (item && item->isGroupItem() && !item->isExpandable())
        frame.setLeft(frame.left() - kGroupCellShift);
    return frame;
}

bool SourceListView::isRowHighlighted(const QModelIndex &index) const
{
    return selectionModel() && selectionModel()->isSelected(index);
}

bool SourceListView::isDrawingActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive && isActiveWindow();
}

void SourceListView::activeStateChanged()
{
    const ZVTheme &theme = ZVTheme::theme();
    const QColor colour = isDrawingActive() ? theme.sourceListActiveBackgroundColour()
                                            : theme.sourceListInactiveBackgroundColour();
    // The palette is touched only when the colour really changes. The repaint below happens in
    // either case, because the selected row also looks different in an inactive window.
    if (colour != _backgroundColour) {
        _backgroundColour = colour;
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
    }
    viewport()->update();
}

void SourceListView::redisplay()
{
    viewport()->update();
}

void SourceListView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    // The connections made in the constructor report changes of the application and its focus
    // window; this catches the activation of the list's own window.
    if (event->type() == QEvent::ActivationChange)
        activeStateChanged();
}

void SourceListView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (isRowHighlighted(index)) {
        const bool active = isActiveWindow();
        // Spans the viewport rather than the cell, so that the highlight also covers the
        // indentation. It is painted before the base class draws the row, which puts icon and
        // title on top.
        const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
        // The image leaves one pixel free at the top and bottom for the two lines. For a row at y
        // 40 and 20 high it covers 41 to 58, and the lines lie at 40 and 59.
        highlightRenderer(active).render(painter, QRectF(row.adjusted(0, 1, 0, -1)));
        painter->fillRect(QRect(row.left(), row.top(), row.width(), 1),
                          active ? kActiveLineColour : kInactiveLineColour);
        painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1),
                          active ? kActiveLineColour : kInactiveLineColour);
    }
    QStyleOptionViewItem plain = option;
    plain.state &= ~QStyle::State_Selected;
    QTreeView::drawRow(painter, plain, index);
}

void SourceListView::drawBranches(QPainter *painter, const QRect &rect,
                                  const QModelIndex &index) const
{
    // Only expandable rows with children show a disclosure triangle.
    if (!isExpandableIndex(index) || _controller->rowCount(index) == 0)
        return;
    // The last indentation step, right beside the cell. QRect::right() is the last pixel inside,
    // hence the + 1: a rect covering x 0 to 23 gives a box from 12, 12 wide.
    const QRectF box(rect.right() - kIndentation + 1, rect.top(), kIndentation, rect.height());
    ZVOutlineView::drawDisclosureTriangle(*painter, box, isExpanded(index));
}

QItemSelectionModel::SelectionFlags SourceListView::selectionCommand(const QModelIndex &index,
                                                                     const QEvent *event) const
{
    // Header rows and the empty room below the rows leave the selection as it is.
    if (!index.isValid() || !(model()->flags(index) & Qt::ItemIsSelectable))
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

bool SourceListView::isInBranchArea(const QModelIndex &index, const QPoint &position) const
{
    return index.isValid() && position.x() < visualRect(index).left();
}

// Replays a click in the indentation of a row without a triangle as a click on the row itself,
// through the handler passed in. Returns false when the caller has to handle the event unchanged:
// for clicks on the cell, below the rows, or in the branch area of an expandable row, where
// QTreeView has to see the true position to toggle it.
bool SourceListView::handleAsClickOnTheRow(QMouseEvent *event,
                                           const std::function<void(QMouseEvent *event)> &handle)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!isInBranchArea(index, event->position().toPoint()) || isExpandableIndex(index))
        return false;
    // Only x moves: with the cell starting at 24, a click at x 5 is handled as one at 25, on the
    // same row.
    const QPointF inside(visualRect(index).left() + 1, event->position().y());
    QMouseEvent moved(event->type(), inside, event->scenePosition(), event->globalPosition(),
                      event->button(), event->buttons(), event->modifiers());
    handle(&moved);
    // Qt looks at the original event to decide whether it was handled, so the outcome of the copy
    // is carried over.
    event->setAccepted(moved.isAccepted());
    return true;
}

void SourceListView::mousePressEvent(QMouseEvent *event)
{
    const auto press = [this](QMouseEvent *e) { QTreeView::mousePressEvent(e); };
    if (!handleAsClickOnTheRow(event, press))
        press(event);
}

void SourceListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double click on a row's icon never edits its title.
    if (SourceItem *item = _controller->itemForIndex(index)) {
        // Uses the widened frame of header rows, so the icon is looked for where the shifted cell
        // begins.
        const QRect frame = frameOfCell(index, visualRect(index)).toRect();
        if (SourceListCell::isInIconSlice(frame, *item, event->position().toPoint())) {
            const EditTriggers triggers = editTriggers();
            // Editing is switched off just for this call; the base class still does the rest of
            // its double click handling.
            setEditTriggers(NoEditTriggers);
            QTreeView::mouseDoubleClickEvent(event);
            setEditTriggers(triggers);
            return;
        }
    }
    const auto doubleClick = [this](QMouseEvent *e) { QTreeView::mouseDoubleClickEvent(e); };
    if (!handleAsClickOnTheRow(event, doubleClick))
        doubleClick(event);
}

QMenu *SourceListView::menuForPosition(const QPoint &position)
{
    const QModelIndex index = indexAt(position);
    SourceItem *item = _controller->itemForIndex(index);
    // Header rows and the empty room below the rows have no menu.
    if (!item || item->isGroupItem())
        return nullptr;
    // Selects the row before its menu is fetched, so the menu appears for the row that is shown as
    // selected.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                 | QItemSelectionModel::Rows);
    return item->contextMenu();
}

void SourceListView::contextMenuEvent(QContextMenuEvent *event)
{
    if (QMenu *menu = menuForPosition(event->pos())) {
        // popup() returns at once, so the menu has to outlive this call; the view neither takes
        // ownership of it nor deletes it.
        menu->popup(event->globalPos());
        event->accept();
        return;
    }
    // Reached also when the item has no menu; an ignored event goes on to the parent widget.
    event->ignore();
}

void SourceListView::itemExpandedStateChanged(const QModelIndex &index, bool expanded)
{
    if (SourceItem *item = _controller->itemForIndex(index))
        item->setIsExpanded(expanded);
    // The item's state is written back during a restore too; only the save is held back then.
    if (_autosaveExpandedItems && !_restoringExpandedItems)
        scheduleExpandedItemsSave();
}

void SourceListView::scheduleExpandedItemsSave()
{
    // A rebuilt tree expands its rows one by one: they are saved together, once.
    if (_expandedItemsSavePending)
        return;
    _expandedItemsSavePending = true;
    // Fires when control returns to the event loop, after the whole run of changes. The flag is
    // tested again because saveExpandedItems() may have run and cleared it in the meantime.
    QTimer::singleShot(0, this, [this] {
        if (_expandedItemsSavePending)
            saveExpandedItems();
    });
}

QString SourceListView::expandedItemsDefaultsKey() const
{
    // An autosave name of "Main" gives the key "NSOutlineView Items Main".
    return QStringLiteral("NSOutlineView Items ") + _autosaveName;
}

void SourceListView::setAutosaveExpandedItems(bool autosave)
{
    if (_autosaveExpandedItems == autosave)
        return;
    _autosaveExpandedItems = autosave;
    if (_autosaveExpandedItems && !_autosaveName.isEmpty())
        restoreExpandedItems();
}

void SourceListView::saveExpandedItems()
{
    // Cleared before the test of the name: if it stayed set for a list without a name,
    // scheduleExpandedItemsSave() would return early from then on.
    _expandedItemsSavePending = false;
    if (_autosaveName.isEmpty())
        return;
    QVariantList saved;
    // Takes in expanded rows inside closed parents as well. With nothing expanded an empty list is
    // stored, replacing the earlier one.
    for (const QModelIndex &index : _controller->allIndexes()) {
        if (isExpanded(index))
            saved.append(persistentObjectForItem(index));
    }
    zv::UserDefaults::standard().setObject(saved, expandedItemsDefaultsKey());
}

void SourceListView::restoreExpandedItems()
{
    // Each expand() below comes back through itemExpandedStateChanged(); without the flag,
    // restoring would schedule a save of what was just read.
    _restoringExpandedItems = true;
    const QVariantList saved = zv::UserDefaults::standard().arrayForKey(expandedItemsDefaultsKey());
    for (const QVariant &object : saved) {
        // Paths that no longer name a row are skipped. Rows missing from the saved list are not
        // closed; this only opens rows.
        const QModelIndex index = itemForPersistentObject(object.toByteArray());
        if (index.isValid())
            expand(index);
    }
    _restoringExpandedItems = false;
}

QByteArray SourceListView::persistentObjectForItem(const QModelIndex &index) const
{
    // A path records positions, not identities: one saved for the third top-level row opens
    // whichever item stands third when it is restored.
    return SourceListModel::archivedIndexPath(_controller->indexPathForIndex(index));
}

QModelIndex SourceListView::itemForPersistentObject(const QByteArray &object) const
{
    const std::optional<QList<int>> path = SourceListModel::unarchivedIndexPath(object);
    return path ? _controller->indexForIndexPath(*path) : QModelIndex();
}

void SourceListView::registerForDraggedTypes(const QStringList &types)
{
    for (const QString &type : types) {
        // Calls add up, and a type registered before is not added again.
        if (!_draggedTypes.contains(type))
            _draggedTypes.append(type);
    }
    setAcceptDrops(!_draggedTypes.isEmpty());
    // In a scroll area the drag events arrive at the viewport, so it has to accept drops as well
    // as the view.
    viewport()->setAcceptDrops(!_draggedTypes.isEmpty());
}

bool SourceListView::acceptsDragTypes(const QMimeData *data) const
{
    if (!data)
        return false;
    for (const QString &type : _draggedTypes) {
        if (data->hasFormat(type))
            return true;
    }
    return false;
}

// Turns a position into a parent and child index. The strip along a row's top or bottom edge means
// a place before or after that row, the middle means onto the row (child index -1), and the room
// below the rows means the end of the top level.
void SourceListView::dropTarget(const QPoint &position, QModelIndex *item, int *childIndex) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) {
        *item = QModelIndex();
        *childIndex = _controller->rowCount();
        return;
    }
    const QRect rect = visualRect(index);
    // About a fifth of the height, kept between 2 and 12. A row 22 high has a margin of 4: offsets
    // 0 to 3 drop before it, 18 to 21 after it and 4 to 17 onto it. A row 100 high would give 18
    // and is held at 12.
    const int margin = qBound(2, qRound(rect.height() / 5.5), 12);
    if (position.y() - rect.top() < margin) {
        *item = index.parent();
        *childIndex = index.row();
    } else if (rect.bottom() - position.y() < margin) {
        *item = index.parent();
        *childIndex = index.row() + 1;
    } else {
        *item = index;
        *childIndex = -1;
    }
}

namespace {

SourceListContentProvider *dropProvider(SourceListModel *model, const QModelIndex &item)
{
    SourceItem *target = model->itemForIndex(item);
    ZVController *controller = target ? target->controller() : nullptr;
    // A cast across to a second base class of the controller. It gives null for a missing
    // controller and for one that is no provider, and the drop is then refused.
    return dynamic_cast<SourceListContentProvider *>(controller);
}

} // namespace

void SourceListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptsDragTypes(event->mimeData())) {
        event->ignore();
        return;
    }
    // Handles the entry point as a first move, so the row under it is marked at once.
    dragMoveEvent(event);
    // Accepted whatever the row says, so the drag goes on to other rows.
    event->accept();
}

void SourceListView::dragMoveEvent(QDragMoveEvent *event)
{
    // Cleared first, so that every way of refusing the drag leaves no row marked.
    _dropTargetIndex = QModelIndex();
    if (!acceptsDragTypes(event->mimeData())) {
        event->ignore();
        viewport()->update();
        return;
    }
    QModelIndex item;
    int childIndex = -1;
    dropTarget(event->position().toPoint(), &item, &childIndex);
    Qt::DropAction action = Qt::IgnoreAction;
    if (SourceListContentProvider *provider = dropProvider(_controller, item))
        action = provider->sourceListViewValidateDrop(this, event, item, childIndex);
    if (action == Qt::IgnoreAction) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    } else {
        event->setDropAction(action);
        event->accept();
        // Only a drop onto a row is marked; a place between rows leaves the mark empty.
        if (childIndex == -1)
            _dropTargetIndex = item;
    }
    viewport()->update();
}

void SourceListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    _dropTargetIndex = QModelIndex();
    viewport()->update();
    event->accept();
}

void SourceListView::dropEvent(QDropEvent *event)
{
    _dropTargetIndex = QModelIndex();
    viewport()->update();
    if (!acceptsDragTypes(event->mimeData())) {
        event->ignore();
        return;
    }
    QModelIndex item;
    int childIndex = -1;
    // The target is worked out again from the drop's own position, and the provider has the final
    // say even if it accepted the last move.
    dropTarget(event->position().toPoint(), &item, &childIndex);
    SourceListContentProvider *provider = dropProvider(_controller, item);
    if (provider && provider->sourceListViewAcceptDrop(this, event, item, childIndex)) {
        event->accept();
        return;
    }
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

bool SourceListView::hasKeyboardFocus() const
{
    // The reason is stored when focus arrives and is not reset when it leaves, so it means
    // something only together with hasFocus().
    return hasFocus()
           && (_focusReason == Qt::TabFocusReason || _focusReason == Qt::BacktabFocusReason
               || _focusReason == Qt::ShortcutFocusReason);
}

void SourceListView::focusInEvent(QFocusEvent *event)
{
    _focusReason = event->reason();
    QTreeView::focusInEvent(event);
    // The ring spans the whole viewport width, beyond the current cell, so the whole viewport is
    // repainted when focus comes or goes.
    viewport()->update();
}

void SourceListView::focusOutEvent(QFocusEvent *event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void SourceListView::paintEvent(QPaintEvent *event)
{
    // Goes first, so that the ring and the drop mark lie on top of the rows.
    QTreeView::paintEvent(event);
    // With the keyboard focus, a ring round the current row.
    if (hasFocus() && currentIndex().isValid()) {
        // Lives only inside this block: a widget takes one active painter at a time, and another
        // is opened on the viewport below.
        QPainter ring(viewport());
        ring.setRenderHint(QPainter::Antialiasing);
        const QRect current = visualRect(currentIndex());
        const QRect row(0, current.y(), viewport()->width(), current.height());
        ring.setPen(QPen(kFocusRingColour, 2.0));
        ring.setBrush(Qt::NoBrush);
        // Half of the 2 wide pen falls outside the path, so an inset of 1 keeps the ring within
        // its row, where neighbouring rows cannot cut it.
        ring.drawRoundedRect(QRectF(row).adjusted(1.0, 1.0, -1.0, -1.0), 4, 4);
    }
    if (!_dropTargetIndex.isValid())
        return;
    // The row a drop would go onto.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect row(0, visualRect(_dropTargetIndex).y(), viewport()->width(),
                    visualRect(_dropTargetIndex).height());
    painter.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(row).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
}
