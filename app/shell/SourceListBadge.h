#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// The rounded count badge of the source list, shared by the row cell and the status
// column's cell: its text, its width for a text and its capsule. The cells choose the font,
// the place and the colours.
class SourceListBadge
{
public:
    static constexpr qreal kHeight = 14;
    static constexpr qreal kRadius = 7;

    // The value rounded to a whole number, with thousands separators ("1,234" in English).
    static QString text(double value);
    // The width of a badge for a text of the given width: the text with 4 points on each
    // side, never under 22 points.
    static qreal width(qreal textWidth);
    // Fills a capsule over the rectangle moved up by a point and draws the text centred in
    // it (0.4 points right of the middle, as the digits sit).
    static void draw(QPainter *painter, const QRectF &rect, const QString &text, const QFont &font,
                     const QColor &fill, const QColor &textColour);
};
