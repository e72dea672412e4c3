/*
 * Scroll area that puts ZVScroller bars in place when constructed.
 */
#include "ZVScrollView.h"

#include "ZVScroller.h"

ZVScrollView::ZVScrollView(QWidget *parent)
    : QScrollArea(parent)
{
    ZVScroller::install(this);
}
