/*
 * An icon grid on top of QListView that handles mouse presses itself: a left click selects the one
 * item under it and then tells the delegate. Single and double clicks share press(), which relies
 * on hitItem() to decide whether the point really lies on an item. Keyboard handling stays with
 * the list view, except that Tab leaves the grid and Return and Enter are also reported to the
 * delegate.
 */
#include "PQCollectionView.h"

#include <QPaintEvent>
#include <QPainter>

#include <QKeyEvent>
#include <QMouseEvent>

PQCollectionView::PQCollectionView(QWidget *parent)
    : QListView(parent)
{
    // Comes first because switching the view mode changes other list settings, drag and drop among
    // them; the calls below then have the last word.
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setSpacing(4);
}

PQCollectionViewDelegate *PQCollectionView::liveDelegate() const
{
    return dynamic_cast<PQCollectionViewDelegate *>(_delegate.data());
}

QModelIndex PQCollectionView::hitItem(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    const QRect itemRect = visualRect(index);
    // Without a _hitFrame function the whole cell counts. If it insets a cell starting at x = 0 by
    // 10 pixels, a click at x = 5 is in the cell but misses the item.
    const QRect frame = _hitFrame ? _hitFrame(itemRect) : itemRect;
    return frame.contains(point) ? index : QModelIndex();
}

void PQCollectionView::press(QMouseEvent *event, bool doubleClick)
{
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = hitItem(event->position().toPoint());
    if (!index.isValid()) {
        // Outside every item's frame: nothing is selected, nothing reported.
        event->accept();
        return;
    }
    // The selection changes before the delegate is told, so a handler that reads it already sees
    // the clicked item. There is no selection model until a model is set.
    if (selectionModel())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (PQCollectionViewDelegate *delegate = liveDelegate()) {
        // Qt delivers an ordinary press before the double-click event, so a double click normally
        // reaches the delegate as itemWasClicked() and then itemWasDoubleClicked().
        if (doubleClick)
            delegate->itemWasDoubleClicked(index, this);
        else
            delegate->itemWasClicked(index, this);
    }
    event->accept();
}

void PQCollectionView::setBackgroundBrush(const QBrush &brush)
{
    _background = brush;
    viewport()->update();
}

void PQCollectionView::paintEvent(QPaintEvent *event)
{
    if (_background.style() != Qt::NoBrush) {
        QPainter painter(viewport());
        // The pattern stays put while the items scroll over it.
        painter.fillRect(event->rect(), _background);
    }
    QListView::paintEvent(event);
}

void PQCollectionView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press(event, false);
}

void PQCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press(event, true);
}

void PQCollectionView::mouseMoveEvent(QMouseEvent *event)
{
    // No rubber-band selection and no drags.
    event->accept();
}

void PQCollectionView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab) {
        focusNextPrevChild(true);
        return;
    }
    // There is no return here, so QListView still handles the key after the delegate.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (PQCollectionViewDelegate *delegate = liveDelegate())
            delegate->returnKeyPressedInCollectionView(this);
    }
    QListView::keyPressEvent(event);
}

bool PQCollectionView::focusNextPrevChild(bool next)
{
    // Tab leaves the grid (an item view would otherwise keep it).
    return QWidget::focusNextPrevChild(next);
}

void PQCollectionView::scrollToShowItem(const QModelIndex &item)
{
    // EnsureVisible scrolls only as far as needed, so an item already in full view stays where it
    // is.
    if (item.isValid())
        scrollTo(item, QAbstractItemView::EnsureVisible);
}
