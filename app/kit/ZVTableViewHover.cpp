// The hover protocol of the table's link cells: the hovered row, column and line with its
// underline and pointing hand, and a press on a link tracked to its release over the same cell.
#include "ZVTableView.h"

#include "ZVTableCell.h"

#include "ui/ArrayController.h"

#include <QCursor>
#include <QMouseEvent>

// Asks the cell's delegate for its link areas, trying the column's own delegate before the
// table-wide one. The list is empty for a row or column out of range and for a delegate that is
// not a ZVTableCell. The frame passed on comes from visualRect, so the areas can be compared with
// mouse positions in the viewport.
QList<ZVCellLink> ZVTableView::linksOfCell(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    auto *cell = qobject_cast<ZVTableCell *>(itemDelegateForColumn(column));
    if (!cell)
        cell = qobject_cast<ZVTableCell *>(itemDelegate());
    if (!cell)
        return {};
    return cell->links(this, modelIndex(row, column), visualRect(modelIndex(row, column)));
}

// Returns the first link containing the point, or null. The pointer goes into the caller's list,
// so that list must outlive it. Hovering (tracking true) tests trackingRect and respects
// onlyInActiveWindow; presses and releases test textRect whatever the window's state.
const ZVCellLink *ZVTableView::linkAt(const QList<ZVCellLink> &links, const QPointF &point,
                                      bool tracking) const
{
    for (const ZVCellLink &link : links) {
        if (tracking && link.onlyInActiveWindow && !window()->isActiveWindow())
            continue;
        if ((tracking ? link.trackingRect : link.textRect).contains(point))
            return &link;
    }
    return nullptr;
}

void ZVTableView::updateHover(const QPoint &position)
{
    // While tracking is stopped the hover stays as it was, though leaving the table still clears
    // it through setHover.
    if (_trackingStopped)
        return;
    // Stays at the default, meaning no hover, unless a link is found, so moving off a link clears
    // the old hover below.
    Hover hover;
    const QModelIndex index = indexAt(position);
    if (index.isValid() && viewport()->rect().contains(position)) {
        const QList<ZVCellLink> links = linksOfCell(index.row(), index.column());
        if (const ZVCellLink *link = linkAt(links, position, true)) {
            hover.row = index.row();
            hover.column = index.column();
            hover.part = link->part;
        }
    }
    setHover(hover);
}

void ZVTableView::updateHoverFromCursor()
{
    if (!isVisible())
        return;
    const QPoint position = viewport()->mapFromGlobal(QCursor::pos());
    // With the cursor outside the viewport the hover is left alone; startTracking has cleared it
    // beforehand.
    if (viewport()->rect().contains(position))
        updateHover(position);
}

void ZVTableView::setHover(const Hover &hover)
{
    // Mouse moves within one link end here and cause no repainting.
    if (hover.row == _hover.row && hover.column == _hover.column && hover.part == _hover.part)
        return;
    const Hover old = _hover;
    _hover = hover;
    // Both cells are repainted, the old one to lose its underline and the new one to gain it;
    // updateCell ignores a cell that is none.
    updateCell(old.row, old.column);
    updateCell(hover.row, hover.column);
    if (hover.row >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

int ZVTableView::hoveredPart(int row, int column) const
{
    // The test of row keeps a query for row -1 from matching the state in which nothing is
    // hovered.
    return row >= 0 && row == _hover.row && column == _hover.column ? _hover.part : -1;
}

void ZVTableView::updateCell(int row, int column)
{
    if (row >= 0 && column >= 0)
        viewport()->update(visualRect(modelIndex(row, column)));
}

void ZVTableView::resetTracking()
{
    _hover = Hover();
    viewport()->unsetCursor();
    // The whole viewport is repainted because after a scroll the hovered cell may no longer lie
    // where its underline was drawn.
    viewport()->update();
}

void ZVTableView::startTracking()
{
    // The flag must be lowered first, as updateHover does nothing while it is set.
    _trackingStopped = false;
    resetTracking();
    updateHoverFromCursor();
}

void ZVTableView::stopTracking()
{
    _trackingStopped = true;
}

void ZVTableView::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    if (event->button() == Qt::RightButton) {
        // The context menu: above no row nothing happens and the selection stays; a row
        // that is not selected becomes the only selected one.
        if (!index.isValid())
            return;
        // A row already selected keeps the whole selection, so a right press on one of several
        // selected rows does not reduce it to one.
        if (!selectionModel()->isRowSelected(index.row(), QModelIndex()) && _controller)
            _controller->setSelectionIndex(index.row());
        setFocus(Qt::MouseFocusReason);
        return;
    }
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const QList<ZVCellLink> links = linksOfCell(index.row(), index.column());
        if (linkAt(links, position, false)) {
            // A press on a link selects its row and is tracked to its release.
            if (_controller && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
                _controller->setSelectionIndex(index.row());
            setFocus(Qt::MouseFocusReason);
            _press = {index.row(), index.column(), true};
            updateCell(index.row(), index.column());
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void ZVTableView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    updateHover(position);
    if (_press.row >= 0) {
        // Any link of the pressed cell counts as inside, not just the one first pressed.
        const bool inside
            = linkAt(linksOfCell(_press.row, _press.column), position, false) != nullptr;
        if (inside != _press.inside) {
            _press.inside = inside;
            updateCell(_press.row, _press.column);
        }
        // Moves during a tracked press are kept from QTableView, which did not get the press
        // either.
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ZVTableView::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button does not end a tracked press; that waits for the left one.
    if (_press.row < 0 || event->button() != Qt::LeftButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    // The press is copied and cleared before the link is acted on, so anything linkClicked sets
    // off finds no press pending.
    const Press press = _press;
    _press = Press();
    updateCell(press.row, press.column);
    // Only a release over a link line of the pressed cell fires.
    const QPoint position = event->position().toPoint();
    const QList<ZVCellLink> links = linksOfCell(press.row, press.column);
    // The link under the release decides the part: a press on part 0 released over part 1 of the
    // same cell fires part 1.
    const ZVCellLink *link = linkAt(links, position, false);
    if (!link)
        return;
    auto *cell = qobject_cast<ZVTableCell *>(itemDelegateForColumn(press.column));
    if (!cell)
        cell = qobject_cast<ZVTableCell *>(itemDelegate());
    if (!cell)
        return;
    // Set before the call, so the row is already current while the click is handled.
    _clickedRow = press.row;
    cell->linkClicked(this, modelIndex(press.row, press.column), link->part,
                      event->globalPosition().toPoint());
}

void ZVTableView::leaveEvent(QEvent *event)
{
    setHover(Hover());
    QTableView::leaveEvent(event);
}

void ZVTableView::scrollContentsBy(int dx, int dy)
{
    // The base class scrolls first, so that the hover is then worked out from the rows' new
    // places. startTracking also lifts an earlier stopTracking.
    QTableView::scrollContentsBy(dx, dy);
    if (_hover.row >= 0 || underMouse())
        startTracking();
}

bool ZVTableView::viewportEvent(QEvent *event)
{
    // The mouse can leave the viewport for the header or a scroll bar without leaving the table,
    // in which case leaveEvent does not run.
    if (event->type() == QEvent::Leave)
        setHover(Hover());
    // The base class takes in a resize before the columns are fitted to the new width.
    const bool handled = QTableView::viewportEvent(event);
    // The view's width changes with the table's and with its vertical scroll bar.
    if (event->type() == QEvent::Resize)
        fitColumnsToWidth();
    return handled;
}
