/*
 * Paints a column header through static functions that keep no state. drawWithFrame lays down the
 * background, then the image or else the title, then the sort triangle on top. The title's right
 * limit and the triangle both come from sortIndicatorRect, while widthForTitle adds up the same
 * insets separately, so a changed inset has to be changed in both places.
 */
#include "ZVTableViewHeaderCell.h"

#include "ImageNamed.h"

#include "ui/Drawing.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal kIndicatorWidth = 9;
constexpr qreal kIndicatorHeight = 8;
constexpr qreal kIndicatorMargin = 5;

QFont titleFont()
{
    // Drawing and widthForTitle both take their font from here, so a title is measured in the type
    // it is drawn in.
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    font.setBold(true);
    return font;
}

} // namespace

QImage ZVTableViewHeaderCell::backgroundImage()
{
    return zvImageNamed(QStringLiteral("tableview_header_bg"));
}

void ZVTableViewHeaderCell::drawBackground(QPainter &painter, const QRectF &frame)
{
    const QRectF aligned = zv::alignToDevicePixels(painter, frame);
    const QImage image = backgroundImage();
    // A missing image leaves a flat dark grey, and the edge lines below are drawn in either case.
    if (image.isNull())
        painter.fillRect(aligned, QColor(58, 58, 58));
    else
        zv::drawThreePartImage(painter, aligned, image, image, image, Qt::Horizontal);
    // The right edge gets no line, because the left line of whatever background follows closes it.
    zv::drawEdgeLine(painter, aligned, Qt::LeftEdge, Qt::black);
    zv::drawEdgeLine(painter, aligned, Qt::TopEdge, Qt::black);
    zv::drawEdgeLine(painter, aligned, Qt::BottomEdge, Qt::black);
}

void ZVTableViewHeaderCell::drawWithFrame(QPainter &painter, const QRectF &frame,
                                          const QString &title, Qt::Alignment alignment,
                                          const QImage &image, Sort sort)
{
    drawBackground(painter, frame);
    const QRectF aligned = zv::alignToDevicePixels(painter, frame);
    if (!image.isNull()) {
        // The device-independent size keeps a high-density image at its intended size: 32 pixels
        // at a ratio of 2 take 16 points.
        const QSizeF size = image.deviceIndependentSize();
        const QRectF target(aligned.center().x() - size.width() / 2,
                            aligned.center().y() - size.height() / 2, size.width(),
                            size.height());
        painter.drawImage(zv::alignToDevicePixels(painter, target), image);
    } else if (!title.isEmpty()) {
        // The title's frame is moved 2 points right and 2 down and made 2 taller; the sort
        // indicator keeps room of its own.
        QRectF titleFrame = aligned.adjusted(2 + 3, 2, -3, 2);
        // In a section from 0 to 100 the indicator starts at 100 - 5 - 9 = 86, so the title ends
        // at 84.
        if (sort != Sort::None)
            titleFrame.setRight(sortIndicatorRect(frame).left() - 2);
        painter.save();
        painter.setFont(titleFont());
        painter.setPen(Qt::white);
        // The metrics must be made after setFont, or the title would be shortened by the width of
        // another font.
        const QFontMetricsF metrics(painter.font());
        const QString shown = metrics.elidedText(title, Qt::ElideRight, titleFrame.width());
        // Just the horizontal part of the column's alignment counts; vertically the title is
        // centred in its frame.
        painter.drawText(titleFrame, int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                         shown);
        painter.restore();
    }
    if (sort != Sort::None)
        drawSortIndicator(painter, frame, sort == Sort::Ascending);
}

QRectF ZVTableViewHeaderCell::sortIndicatorRect(const QRectF &frame)
{
    // For a frame 100 wide and 22 high at the origin this gives x = 86 and y = (22 - 8) / 2 = 7.
    return QRectF(frame.right() - kIndicatorMargin - kIndicatorWidth,
                  frame.top() + (frame.height() - kIndicatorHeight) / 2, kIndicatorWidth,
                  kIndicatorHeight);
}

void ZVTableViewHeaderCell::drawSortIndicator(QPainter &painter, const QRectF &frame,
                                              bool ascending)
{
    // The frame moves up 1 point when ascending and 2 when descending.
    const QRectF moved = frame.translated(0, ascending ? -1 : -2);
    // In a 22-point header the ascending triangle has its base at y = 11 and its tip at 6, the
    // descending one its base at 7 and its tip at 12. The different shifts thus leave both 5
    // points high and nearly level.
    const QRectF r = sortIndicatorRect(moved);
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    QPainterPath triangle;
    if (ascending) {
        triangle.moveTo(x + 1, y + h - 3);
        triangle.lineTo(x + w - 1, y + h - 3);
        triangle.lineTo(x + w / 2, y);
    } else {
        triangle.moveTo(x + 1, y + 2);
        triangle.lineTo(x + w - 1, y + 2);
        triangle.lineTo(x + w / 2, y + h - 1);
    }
    triangle.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(triangle, Qt::white);
    painter.restore();
}

int ZVTableViewHeaderCell::widthForTitle(const QString &title, bool sorts)
{
    // An untitled column asks for no width, not even for the indicator.
    if (title.isEmpty())
        return 0;
    const qreal text = QFontMetricsF(titleFont()).horizontalAdvance(title);
    // The title's insets (5 left, 3 right), or the indicator and its gap on the right.
    const qreal right = sorts ? 2 + kIndicatorWidth + kIndicatorMargin : 3;
    // A text 40.3 wide in a sorting column needs 5 + 40.3 + 16 = 61.3, which becomes 62 + 1 = 63.
    // drawWithFrame then has 63 - 16 - 5 = 42 for it, and the spare point keeps rounding from
    // eliding the title.
    return int(std::ceil(5 + text + right)) + 1;
}
