#include "ZVBrowserTabContainerView.h"

#include "BrowserResources.h"

#include "ImageNamed.h"

#include "ui/Drawing.h"

#include <QPainter>

namespace {

const QImage &backgroundImage()
{
    static const QImage image = [] {
        zvInitBrowserResources();
        return zvImageNamed(QStringLiteral("browser_tab_bg.png"));
    }();
    return image;
}

} // namespace

ZVBrowserTabContainerView::ZVBrowserTabContainerView(QWidget *parent)
    : QWidget(parent)
{}

void ZVBrowserTabContainerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF strip(0.0, 0.0, width(), kStripHeight);
    const QImage &image = backgroundImage();
    zv::drawThreePartImage(painter, strip, image, image, image, Qt::Horizontal);
    zv::drawEdgeLine(painter, strip, Qt::BottomEdge, Qt::black);
}
