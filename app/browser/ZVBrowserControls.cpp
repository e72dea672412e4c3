/*
 * Paints the panel from its current rectangle alone. Each paint builds one path and uses it for
 * shadow, outline and fill, so the three agree at any size.
 */
#include "ZVBrowserControls.h"

#include "ui/Drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

ZVBrowserControls::ZVBrowserControls(QWidget *parent)
    : QWidget(parent)
{}

QPainterPath ZVBrowserControls::outline(const QRectF &b)
{
    // A 100 by 24 panel gets min(12, 6) = 6, so the arc runs from (100, 6) to (94, 0); one 8 high
    // gets 4.
    const qreal radius = std::min(std::min(b.width(), b.height()) / 2.0, 6.0);
    QPainterPath path;
    path.moveTo(b.left(), b.bottom());
    path.lineTo(b.right(), b.bottom());
    path.lineTo(b.right(), b.top() + radius);
    path.arcTo(QRectF(b.right() - 2 * radius, b.top(), 2 * radius, 2 * radius), 0.0, 90.0);
    path.lineTo(b.left(), b.top());
    return path;
}

void ZVBrowserControls::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QPainterPath path = outline(bounds);

    // The shadow falls right and up, under both stroke and fill.
    zv::drawOuterShadow(painter, path, QPointF(5.0, -5.0), 2.2, QColor(64, 64, 64));
    QColor stroke(158, 158, 158);
    stroke.setAlphaF(0.8);
    painter.setPen(QPen(stroke, 1.0));
    QLinearGradient fill(bounds.topLeft(), bounds.bottomLeft());
    fill.setColorAt(0.0, QColor::fromRgbF(0.75, 0.75, 0.75));
    fill.setColorAt(1.0, QColor::fromRgbF(0.9, 0.9, 0.9));
    // drawPath leaves the open left edge without a line, while fillPath closes it implicitly.
    painter.drawPath(path);
    painter.fillPath(path, fill);

    const QRectF band(bounds.left(), bounds.bottom() - 5.0, bounds.width(), 5.0);
    // Runs upwards: alpha 0.2 at the bottom edge fades to 0 five points above it, so the band has
    // no hard upper border.
    QLinearGradient shade(band.bottomLeft(), band.topLeft());
    shade.setColorAt(0.0, QColor::fromRgbF(0.15, 0.15, 0.15, 0.2));
    shade.setColorAt(1.0, QColor::fromRgbF(0.15, 0.15, 0.15, 0.0));
    painter.fillRect(band, shade);
}
