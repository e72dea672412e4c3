#include "ReflectedImage.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace zv {

QImage reflectedImage(const QImage &image, float amountReflected)
{
    if (image.isNull())
        return QImage();
    float fraction = amountReflected;
    if (!std::isfinite(fraction) || fraction < 0.0f)
        fraction = 0.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;

    QImage reflection(image.size(), QImage::Format_ARGB32_Premultiplied);
    reflection.fill(Qt::transparent);
    const qreal band = qreal(fraction) * image.height();
    if (band > 0) {
        QPainter painter(&reflection);
        // The mask: half-opaque white along the top edge, fading out at the band's end.
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, band));
        gradient.setColorAt(0.0, QColor(255, 255, 255, 128));
        gradient.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.fillRect(QRectF(0, 0, image.width(), band), gradient);
        // The image upside down, kept only where the mask is, at the mask's opacity.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QImage flipped = image.mirrored(false, true);
        flipped.setDevicePixelRatio(1.0);
        painter.drawImage(QPoint(0, 0), flipped);
        painter.end();
    }
    reflection.setDevicePixelRatio(image.devicePixelRatio());
    return reflection;
}

} // namespace zv
