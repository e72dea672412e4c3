#pragma once

#include <QList>
#include <QRectF>
#include <QStyledItemDelegate>

#include <functional>
#include <utility>

class ZVTableView;

// One line of a cell that is a link: where it is drawn and hit (textRect), and where the
// mouse counts as over it for underline and pointing hand (trackingRect).
struct ZVCellLink
{
    int part = 0; // which line: 0 the upper (or only) one, 1 the lower one
    QRectF textRect;
    QRectF trackingRect;
    // Whether hovering counts only while the table's window is active.
    bool onlyInActiveWindow = true;
};

// The base of the item table's cells: a stateless delegate. Everything that changes per row
// or with the mouse is the table's (its hovered cell and line, the pressed link, which rows
// are highlighted), and every rectangle is a function of the cell's frame and its text.
//
// A cell with links answers them; the table then underlines and changes the cursor over
// them, tracks a press on one to its release and calls linkClicked() when the release is
// over a link line of the same cell.
class ZVTableCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using Action = std::function<void(ZVTableView *table)>;

    using QStyledItemDelegate::QStyledItemDelegate;

    // What a click on one of the cell's links does, given the table (which knows the clicked
    // row).
    void setAction(Action action) { _action = std::move(action); }

    // The cell's link lines in its frame (table coordinates); none when it has no links.
    virtual QList<ZVCellLink> links(const ZVTableView *table, const QModelIndex &index,
                                    const QRectF &frame) const;
    // A press on a link line went up over the link line `part` of the same cell. The table
    // knows the clicked row and column while this runs. By default the action runs; cells
    // whose links open what they name (the performer cells) do that instead.
    virtual void linkClicked(ZVTableView *table, const QModelIndex &index, int part,
                             const QPoint &globalPosition) const;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // What a screen reader says for the cell: the text it draws (both lines of a two-line
    // cell). By default the cell's value as text (a store object's name).
    virtual QString accessibleText(const QModelIndex &index) const;

protected:
    // The table that draws the cell, from the drawing options (none outside a table).
    static const ZVTableView *tableOf(const QStyleOptionViewItem &option);
    // Whether the cell draws as highlighted: its row is selected and the table has the focus
    // of its window.
    static bool isHighlighted(const QStyleOptionViewItem &option, const QModelIndex &index);
    // The line of this cell the mouse is over, or -1.
    static int hoveredPart(const QStyleOptionViewItem &option, const QModelIndex &index);

private:
    Action _action;
};
