#include "ViewOrdering.h"

#include <QWidget>

namespace zv {

namespace {

int compare(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

int minXCompare(const QWidget *view, const QWidget *other)
{
    Q_ASSERT(view && other);
    if (!view || !other)
        return 0;
    return compare(view->geometry().x(), other->geometry().x());
}

int maxXCompare(const QWidget *view, const QWidget *other)
{
    Q_ASSERT(view && other);
    if (!view || !other)
        return 0;
    const QRect a = view->geometry();
    const QRect b = other->geometry();
    // Largest right edge first: the comparison runs the other way round.
    return compare(b.x() + b.width(), a.x() + a.width());
}

} // namespace zv
