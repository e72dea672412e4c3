/*
 * Turns a tree view into a flat-looking list: branches are neither drawn nor indented, a
 * double-click does not expand a row, and tool tip events stop at the viewport.
 */
#include "ZVArtworkSourceOutlineView.h"

#include <QEvent>
#include <QHeaderView>

ZVArtworkSourceOutlineView::ZVArtworkSourceOutlineView(QWidget *parent)
    : ZVOutlineView(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    // Source and candidate rows differ in height, so one row's height must not be taken for the
    // others.
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUsesAlternatingRowBackgroundColours(true);
    setFrameShape(QFrame::NoFrame);
}

void ZVArtworkSourceOutlineView::drawBranches(QPainter *, const QRect &, const QModelIndex &) const
{}

bool ZVArtworkSourceOutlineView::viewportEvent(QEvent *event)
{
    // Rows never show their full text in a tool tip.
    if (event->type() == QEvent::ToolTip)
        return true;
    return ZVOutlineView::viewportEvent(event);
}
