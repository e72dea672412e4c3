/*
 * Draws the title of an outline group row as one line of text. paint() measures the text in the
 * font from font() and has textRect() place it; it paints no background, so whatever the view drew
 * for the row shows through.
 */
#include "ZVOutlineViewGroupCell.h"

#include "KitFonts.h"
#include "ZVTheme.h"

#include <QFontMetricsF>
#include <QPainter>

ZVOutlineViewGroupCell::ZVOutlineViewGroupCell(QObject *parent)
    : QStyledItemDelegate(parent)
{}

QFont ZVOutlineViewGroupCell::font()
{
    const float size = ZVTheme::theme().primaryTextFontSize();
    // A theme size of zero or less falls back to 12.
    QFont font = zvSystemFont(size > 0 ? size : 12.0, true);
    return font;
}

QRectF ZVOutlineViewGroupCell::textRect(const QRectF &frame, const QSizeF &textSize)
{
    // The width gives up the 2 that the shift to the right adds, so the text ends at the frame's
    // edge. In a 100 by 20 frame at the origin, a text of 150 by 14 becomes 98 wide and lands at
    // (2, 2). A frame narrower than 2 gives a width of zero, not a negative one.
    const qreal width = std::min(textSize.width(), frame.width() - 2.0);
    QRectF rect(frame.x(), frame.y() + (frame.height() - textSize.height()) / 2.0,
                std::max(0.0, width), textSize.height());
    return rect.translated(2.0, -1.0);
}

void ZVOutlineViewGroupCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const QFont font = ZVOutlineViewGroupCell::font();
    const QFontMetricsF metrics(font);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    const QRectF rect = textRect(option.rect, size);
    painter->save();
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      metrics.elidedText(text, Qt::ElideRight, rect.width()));
    painter->restore();
}
