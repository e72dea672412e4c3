/*
 * Draws buy buttons in table cells and follows a mouse press from start to finish. The press
 * arrives in editorEvent, which records the cell; moves and the release are then caught by an
 * event filter on the table's viewport, and a release over the same button runs the action. With a
 * menu set, holding the press or right-clicking opens the menu for that row instead. The pressed
 * index and the inside flag are the shared state: painting reads them, and ending the tracking
 * resets them. One delegate follows one viewport at a time.
 */
#include "ZVBuyButtonDelegate.h"

#include "ZVBuyButton.h"
#include "ZVTableView.h"

#include "ui/HeldMenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

ZVBuyButtonDelegate::ZVBuyButtonDelegate(QObject *parent)
    : ZVTableCell(parent)
    , _heldMenu(new zv::HeldMenu(this))
{}

void ZVBuyButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const bool enabled = (option.state & QStyle::State_Enabled) && isCellEnabled(index);
    ZVBuyButton::Look look;
    look.enabled = enabled;
    // The index alone would keep the pressed look after the pointer has left the button, hence the
    // inside flag as well.
    look.pressed = enabled && _inside && QModelIndex(_pressed) == index;
    look.inTable = true;
    const QRectF button = ZVBuyButton::buttonFrame(option.rect, true);
    ZVBuyButton::paint(*painter, option.rect,
                       {{index.data(Qt::DisplayRole).toString(), button, enabled, bool(_menu)}},
                       look);
    // Right clicks reach the menu once the table has been drawn.
    if (_menu)
        const_cast<ZVBuyButtonDelegate *>(this)->watch(
            qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget)));
}

QSize ZVBuyButtonDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QFontMetrics metrics(ZVBuyButton::labelFont());
    const QSize text = metrics.size(Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    Q_UNUSED(option);
    // Adds the 5 point inset on both sides and 16 more around the label: text 40 wide gives 40 +
    // 10 + 16 = 66.
    return QSize(text.width() + 2 * 5 + 16, 20);
}

bool ZVBuyButtonDelegate::isCellEnabled(const QModelIndex &index)
{
    if (!(index.flags() & Qt::ItemIsEnabled))
        return false;
    // A model that returns nothing for this role leaves the cell enabled; only a value that
    // converts to false disables it.
    const QVariant enabled = index.data(ZVTableView::CellEnabledRole);
    return !enabled.isValid() || enabled.toBool();
}

QAbstractItemView *ZVBuyButtonDelegate::view() const
{
    return qobject_cast<QAbstractItemView *>(_view.data());
}

bool ZVBuyButtonDelegate::hitsButton(const QModelIndex &index, const QPoint &point) const
{
    QAbstractItemView *table = view();
    if (!table || !index.isValid())
        return false;
    const QRectF cell = table->visualRect(index);
    return ZVBuyButton::buttonFrame(cell, true).contains(point);
}

bool ZVBuyButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                      const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The second press of a quick pair arrives as a double click, so it has to start tracking too
    // or that click would be lost.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget));
    if (mouse->button() != Qt::LeftButton || !view || !isCellEnabled(index))
        return false;
    if (!ZVBuyButton::buttonFrame(option.rect, true).contains(mouse->position()))
        return false;
    // Must be in place before the press is tracked, since the moves and the release are seen only
    // through the viewport's filter.
    watch(view);
    _pressed = index;
    _inside = true;
    if (_menu) {
        // A persistent copy, because endTracking() clears _pressed before the menu opens. With
        // that cleared, the later release no longer counts as a click and the action is not run.
        const QPersistentModelIndex held = index;
        _heldMenu->pressStarted(view, [this, held] {
            endTracking();
            showMenu(held);
        });
    }
    view->viewport()->update(view->visualRect(index));
    return true;
}

void ZVBuyButtonDelegate::watch(QAbstractItemView *view)
{
    // Painting calls this again and again, so a viewport already followed is left alone. Switching
    // to another one first takes the filter off the old.
    if (!view || _viewport == view->viewport())
        return;
    if (_viewport)
        _viewport->removeEventFilter(this);
    _view = view;
    _viewport = view->viewport();
    _viewport->installEventFilter(this);
}

void ZVBuyButtonDelegate::setMenu(QMenu *menu, FillMenu fill)
{
    QPointer<QMenu> shared(menu);
    // The guarded pointer makes a deleted menu count as no menu. The menu is emptied on each
    // opening, so entries for one row don't pile up on those of the last.
    _menu = [shared, fill = std::move(fill)](const QModelIndex &index) -> QMenu * {
        if (!shared)
            return nullptr;
        shared->clear();
        fill(shared, index);
        return shared;
    };
}

void ZVBuyButtonDelegate::showMenu(const QModelIndex &index)
{
    QAbstractItemView *table = view();
    if (!table || !_menu || !index.isValid() || !isCellEnabled(index))
        return;
    if (QMenu *menu = _menu(index))
        zv::HeldMenu::popUpBelow(menu, table->viewport(),
                                 ZVBuyButton::buttonFrame(table->visualRect(index), true));
}

bool ZVBuyButtonDelegate::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *table = view();
    if (table && watched == _viewport && event->type() == QEvent::ContextMenu && _menu) {
        // A right click on an enabled button opens its menu; elsewhere the table's own.
        auto *context = static_cast<QContextMenuEvent *>(event);
        const QModelIndex index = table->indexAt(context->pos());
        // Over this delegate's own column the event is consumed even when no menu opens, as beside
        // the button or on a disabled cell. Over other columns it goes on to the checks below.
        if (index.isValid() && table->itemDelegateForColumn(index.column()) == this) {
            if (hitsButton(index, context->pos()) && isCellEnabled(index))
                showMenu(index);
            return true;
        }
    }
    // With no press under way, mouse events go on to the base class untouched.
    if (!table || watched != _viewport || !_pressed.isValid())
        return ZVTableCell::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
        const bool inside = hitsButton(_pressed, point);
        // Repaints only when the pointer crosses the button's edge, not on each move.
        if (inside != _inside) {
            _inside = inside;
            _viewport->update(table->visualRect(_pressed));
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Releasing another button leaves the tracked left press as it is.
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Copied first, since endTracking() resets _pressed. Tracking ends before the action runs,
        // so the action finds the delegate idle with no pressed cell.
        const QModelIndex pressed = _pressed;
        const bool inside = hitsButton(pressed, mouse->position().toPoint());
        endTracking();
        if (inside && _action)
            _action(table, pressed);
        return true;
    }
    default:
        return ZVTableCell::eventFilter(watched, event);
    }
}

void ZVBuyButtonDelegate::endTracking()
{
    _heldMenu->pressEnded();
    // The repaint needs the cell's rectangle, so it is requested before the index is cleared.
    if (QAbstractItemView *table = view(); table && _viewport && _pressed.isValid())
        _viewport->update(table->visualRect(_pressed));
    _pressed = QPersistentModelIndex();
    _inside = false;
}
