#include "ZVIndicatorImage.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// Drawn at twice the point size so the dots stay sharp on high-density screens.
constexpr qreal kIndicatorPixelRatio = 2.0;

} // namespace

QImage ZVIndicatorImage::orangeIndicator()
{
    static const QImage image = indicatorWithColour(QColor(255, 173, 16));
    return image;
}

QImage ZVIndicatorImage::purpleIndicator()
{
    static const QImage image = indicatorWithColour(QColor(255, 51, 252));
    return image;
}

QImage ZVIndicatorImage::redIndicator()
{
    static const QImage image = indicatorWithColour(QColor(250, 67, 67));
    return image;
}

QImage ZVIndicatorImage::indicatorWithColour(const QColor &colour)
{
    const int pixels = int(kSize * kIndicatorPixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kIndicatorPixelRatio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF dot(4, 4, 8, 8);

    // Shadow: black at 30 %, one point below the dot, blurred by about a point.
    const QRectF shadow = dot.translated(0, 1);
    painter.setBrush(QColor(0, 0, 0, 38));
    painter.drawEllipse(shadow.adjusted(-0.75, -0.75, 0.75, 0.75));
    painter.setBrush(QColor(0, 0, 0, 77));
    painter.drawEllipse(shadow);

    painter.setBrush(colour);
    painter.drawEllipse(dot);

    // Gloss: white from fully transparent at the bottom to 10 % at the top.
    QLinearGradient gloss(dot.bottomLeft(), dot.topLeft());
    gloss.setColorAt(0.0, QColor(255, 255, 255, 0));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 26));
    painter.setBrush(gloss);
    painter.drawEllipse(dot);
    painter.end();
    return image;
}
