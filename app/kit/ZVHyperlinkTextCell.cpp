/*
 * Turns a cell's string into a single styled run, paints it and reports its box as a clickable
 * link. paint() and links() both build the run with attributedStringValue() and place it with
 * textRect(), which keeps the clickable area on the drawn text.
 */
#include "ZVHyperlinkTextCell.h"

#include "ZVTableView.h"

#include <QPainter>

#include <cmath>

ZVStyledText ZVHyperlinkTextCell::attributedStringValue(const QStyleOptionViewItem &option,
                                                        const QModelIndex &index,
                                                        bool hovered) const
{
    ZVStyledText text;
    text.append(stringValue(index), font(), textColour(isHighlighted(option, index)),
                hovered && _trackText);
    return text;
}

QRectF ZVHyperlinkTextCell::textRect(const QRectF &frame, const QSizeF &textSize)
{
    // For a frame 100 x 20 at the origin and text 130 x 15, the result starts at (1, 2) and is 99
    // wide, ending at the frame's right edge. The floor turns the 2.5 offset into a whole 2.
    const qreal width = textSize.width() > frame.width() ? frame.width() - 1 : textSize.width();
    return QRectF(frame.x() + 1, frame.y() + std::floor((frame.height() - textSize.height()) / 2),
                  width, textSize.height());
}

void ZVHyperlinkTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const ZVStyledText text = attributedStringValue(option, index, hoveredPart(option, index) >= 0);
    text.draw(*painter, textRect(option.rect, text.size()));
}

QList<ZVCellLink> ZVHyperlinkTextCell::links(const ZVTableView *, const QModelIndex &index,
                                             const QRectF &frame) const
{
    if (!_trackText)
        return {};
    // A default option will do because this class uses it only to choose the colour. An override
    // whose text size depended on the option or on hovering would make the link differ from the
    // painted text.
    QStyleOptionViewItem option;
    const ZVStyledText text = attributedStringValue(option, index, false);
    if (text.isEmpty())
        return {};
    const QRectF rect = textRect(frame, text.size());
    return {ZVCellLink{0, rect, rect, true}};
}
