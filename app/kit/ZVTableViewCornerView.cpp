/*
 * Fills the whole widget with the background the header cells use, so both change together.
 */
#include "ZVTableViewCornerView.h"

#include "ZVTableViewHeaderCell.h"

#include <QPainter>

ZVTableViewCornerView::ZVTableViewCornerView(QWidget *parent)
    : QWidget(parent)
{
}

void ZVTableViewCornerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ZVTableViewHeaderCell::drawBackground(painter, rect());
}
