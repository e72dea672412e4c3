/*
 * Compares frames by their left or right edges for sorting; the widget versions hand their
 * geometry to the frame versions, and one helper settles the sign.
 */
#include "ViewOrdering.h"

#include <QRectF>
#include <QWidget>

namespace zv {

namespace {

int compareEdges(qreal a, qreal b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

int minXCompare(const QRectF &frame, const QRectF &other)
{
    return compareEdges(frame.x(), other.x());
}

// With right edges at 30 and 45 this compares 45 with 30 and gives 1, so the frame ending at 30
// sorts later.
int maxXCompare(const QRectF &frame, const QRectF &other)
{
    // Largest right edge first: the comparison runs the other way round.
    return compareEdges(other.x() + other.width(), frame.x() + frame.width());
}

int minXCompare(const QWidget *view, const QWidget *other)
{
    Q_ASSERT(view && other);
    if (!view || !other)
        return 0;
    return minXCompare(QRectF(view->geometry()), QRectF(other->geometry()));
}

int maxXCompare(const QWidget *view, const QWidget *other)
{
    Q_ASSERT(view && other);
    if (!view || !other)
        return 0;
    return maxXCompare(QRectF(view->geometry()), QRectF(other->geometry()));
}

} // namespace zv
