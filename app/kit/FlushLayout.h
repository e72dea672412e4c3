#pragma once

#include <QBoxLayout>

namespace zv {

// A box layout that lays its widgets over the whole of parent, edge to edge: no margins, and
// spacing between them (-1: the style's).
template<class Box>
Box *flushBox(QWidget *parent, int spacing = -1)
{
    auto *box = new Box(parent);
    box->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        box->setSpacing(spacing);
    return box;
}

inline QVBoxLayout *flushColumn(QWidget *parent, int spacing = -1)
{
    return flushBox<QVBoxLayout>(parent, spacing);
}

inline QHBoxLayout *flushRow(QWidget *parent, int spacing = -1)
{
    return flushBox<QHBoxLayout>(parent, spacing);
}

} // namespace zv
