#pragma once

class QRectF;
class QWidget;

namespace zv {

// Orderings of views by their frame (geometry in the parent's coordinates), as comparison
// results for sorting arrays of views: -1 ascending, 0 same, 1 descending.

// By the left edge, smallest first: -1 when view's left edge is left of other's.
int minXCompare(const QWidget *view, const QWidget *other);
int minXCompare(const QRectF &frame, const QRectF &other);

// By the right edge (x + width), largest first: -1 when view's right edge is right of
// other's, 1 when it is left of it.
int maxXCompare(const QWidget *view, const QWidget *other);
int maxXCompare(const QRectF &frame, const QRectF &other);

} // namespace zv
