/*
 * Every paint covers the strip at the widget's current width with one image, loaded at the first
 * paint and shared by all instances, then rules the edge line over it.
 */
#include "ZVBrowserTabContainerView.h"

#include "BrowserResources.h"

#include "ui/Drawing.h"

#include <QPainter>

ZVBrowserTabContainerView::ZVBrowserTabContainerView(QWidget *parent)
    : QWidget(parent)
{}

void ZVBrowserTabContainerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF strip(0.0, 0.0, width(), kStripHeight);
    static const QImage image = zvBrowserImage("browser_tab_bg.png");
    zv::drawThreePartImage(painter, strip, image, image, image, Qt::Horizontal);
    zv::drawEdgeLine(painter, strip, Qt::BottomEdge, Qt::black);
}
