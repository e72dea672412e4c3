#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// How the item table's header draws a column header: the header image across the frame as a
// three-part image, black one-pixel lines along its left, top and bottom edges, then the
// column's image centred or its title in white bold 10-point type, and a white triangle for
// the primary sort column. Shared by the header view and the corner view.
class ZVTableViewHeaderCell
{
public:
    enum class Sort { None, Ascending, Descending };

    // The image "tableview_header_bg" of the kit's resources.
    static QImage backgroundImage();
    // The background, the three edge lines (left, top and bottom: the corner view passes
    // the same).
    static void drawBackground(QPainter &painter, const QRectF &frame);
    static void drawWithFrame(QPainter &painter, const QRectF &frame, const QString &title,
                              Qt::Alignment alignment, const QImage &image, Sort sort);
    // The triangle of the sort indicator for the frame of the section.
    static void drawSortIndicator(QPainter &painter, const QRectF &frame, bool ascending);
    // The indicator's rectangle in a section's frame (right of the title, vertically centred).
    static QRectF sortIndicatorRect(const QRectF &frame);
    // The narrowest section that shows the title whole, with room for the sort indicator
    // when the column sorts.
    static int widthForTitle(const QString &title, bool sorts);
};
