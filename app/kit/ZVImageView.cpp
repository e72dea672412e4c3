/*
 * Keeps one image and paints it over a black background, in the rectangle that imageRect() works
 * out.
 */
#include "ZVImageView.h"

#include "ui/Drawing.h"

#include <QPainter>

ZVImageView::ZVImageView(QWidget *parent)
    : QWidget(parent)
{}

void ZVImageView::setImage(const QImage &image)
{
    _image = image;
    update();
}

QRectF ZVImageView::imageRect(const QRectF &bounds, const QSizeF &imageSize)
{
    const QRectF inside = bounds.adjusted(1, 1, -1, -1);
    if (imageSize.isEmpty() || inside.isEmpty())
        return {};
    // An image that fits keeps its size and is not enlarged. In bounds of 102 x 52, an image of
    // 400 x 100 becomes 100 x 25 at (1, 13.5).
    QSizeF size = imageSize;
    if (size.width() > inside.width() || size.height() > inside.height())
        size = size.scaled(inside.size(), Qt::KeepAspectRatio);
    QRectF rect(QPointF(), size);
    rect.moveCenter(inside.center());
    return rect;
}

void ZVImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    zv::drawImageOnThisThread(painter, imageRect(rect(), _image.deviceIndependentSize()), _image);
}
