/*
 * Gives both badge-drawing cells one set of measures: text() makes the string, the caller measures
 * it in its font, width() turns that into a badge width, and draw() paints the result.
 */
#include "SourceListBadge.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

QString SourceListBadge::text(double value)
{
    return QLocale().toString(qRound64(value));
}

qreal SourceListBadge::width(qreal textWidth)
{
    // A text 10 points wide gives max(18, 20) + 2 = 22; one of 30 gives 38 + 2 = 40.
    return qMax(textWidth + 8, qreal(20)) + 2;
}

void SourceListBadge::draw(QPainter *painter, const QRectF &rect, const QString &text,
                           const QFont &font, const QColor &fill, const QColor &textColour)
{
    // The badge is 14 points high, so rounded corners of 7 make the half circles.
    const QRectF box = rect.translated(0, -1);
    QPainterPath capsule;
    capsule.addRoundedRect(box, kRadius, kRadius);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(capsule, fill);

    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text);
    // Centred on the moved capsule, not on the rectangle passed in.
    const QRectF textRect(rect.x() + (rect.width() - textWidth) / 2 + 0.4,
                          box.y() + (box.height() - metrics.height()) / 2, textWidth,
                          metrics.height());
    painter->setFont(font);
    painter->setPen(textColour);
    painter->drawText(textRect, Qt::AlignCenter, text);
    painter->restore();
}
