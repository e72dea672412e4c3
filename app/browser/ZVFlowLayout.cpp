/*
 * Flows items into rows. One routine, doLayout, does both the measuring and the placing, so the
 * height reported for a width agrees with what setGeometry does with it. The layout owns its items
 * until takeAt hands them back.
 */
#include "ZVFlowLayout.h"

#include <QWidget>

ZVFlowLayout::ZVFlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , _spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ZVFlowLayout::~ZVFlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ZVFlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *ZVFlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int ZVFlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize ZVFlowLayout::minimumSize() const
{
    QSize size;
    // The largest item counts, not the sum, since rows can wrap down to one item each.
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize ZVFlowLayout::sizeHint() const
{
    return minimumSize();
}

void ZVFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int ZVFlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem *item : _items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize size = item->sizeHint();
        // The first item of a row stays there even when it is too wide. In a width of 100 with
        // spacing 10 and items 45 wide, the second ends at exactly 100 and fits, while the third
        // would start at 110 and wraps. QRect::right() is one less than the edge, hence the + 1.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + _spacing;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + _spacing;
        rowHeight = qMax(rowHeight, size.height());
    }
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}
