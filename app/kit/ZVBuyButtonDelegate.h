#pragma once

#include "ZVTableCell.h"

#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QMenu;

namespace zv {
class HeldMenu;
}

// The buy button as a table cell: the look of ZVBuyButton (5 points in from each side of the
// cell, the label 1 point lower), with the cell's display text as its one label and the cell
// enabled unless the model says otherwise. A mouse press on the button is tracked to its
// release: released over the same cell, the action is called with the table and the cell;
// released elsewhere, nothing happens. The pressed look shows only while the pointer is over
// the pressed cell.
//
// With a menu, the button is a pull-down as well (zv::HeldMenu): a press held on it or a
// right click opens the menu for its row, under the button, instead of the action, and the
// button draws the menu's arrow.
class ZVBuyButtonDelegate : public ZVTableCell
{
    Q_OBJECT

public:
    using Action = std::function<void(QAbstractItemView *table, const QModelIndex &index)>;

    explicit ZVBuyButtonDelegate(QObject *parent = nullptr);

    void setAction(Action action) { _action = std::move(action); }
    // The menu for a cell's row (made ready for that row before it opens), or none.
    using MenuForIndex = std::function<QMenu *(const QModelIndex &index)>;
    void setMenu(MenuForIndex menu) { _menu = std::move(menu); }
    // One menu for every row: emptied and filled by fill(menu, index) for the row it opens for.
    using FillMenu = std::function<void(QMenu *menu, const QModelIndex &index)>;
    void setMenu(QMenu *menu, FillMenu fill);

    // The cell being pressed right now (invalid when none), and whether the pointer is over
    // it.
    QModelIndex pressedIndex() const { return _pressed; }
    bool isPressedInside() const { return _inside; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Enabled in the model's flags and, in an item table, by its delegate's answer.
    static bool isCellEnabled(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The table being tracked; null once it is gone or going.
    QAbstractItemView *view() const;
    bool hitsButton(const QModelIndex &index, const QPoint &viewportPoint) const;
    void endTracking();
    // Follows the table's viewport (for presses and right clicks).
    void watch(QAbstractItemView *view);
    void showMenu(const QModelIndex &index);

    Action _action;
    MenuForIndex _menu;
    zv::HeldMenu *_heldMenu = nullptr;
    QPointer<QObject> _view;
    QPointer<QWidget> _viewport;
    QPersistentModelIndex _pressed;
    bool _inside = false;
};
