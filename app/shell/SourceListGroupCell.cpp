/*
 * Paints a header title twice, one point apart, to look embossed. paint() passes the row's text to
 * drawInteriorWithFrame() and leaves out the standard drawing, so no selection or focus is painted
 * here.
 */
#include "SourceListGroupCell.h"

#include <QFontMetricsF>
#include <QPainter>

SourceListGroupCell::SourceListGroupCell(QObject *parent)
    : SourceListDataCell(parent)
{}

QString SourceListGroupCell::embossedString(const QString &title)
{
    return title.toUpper();
}

void SourceListGroupCell::drawInteriorWithFrame(QPainter *painter, const QRectF &frame,
                                                const QString &title) const
{
    QFont bold = font();
    bold.setBold(true);
    const QString text = embossedString(title);
    const qreal textHeight = QFontMetricsF(bold).height();
    // A 14-point text in a 20-point frame starts at 3, its white copy at 4. The flags align to the
    // top because this already centres it.
    const qreal y = frame.y() + (frame.height() - textHeight) / 2;
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

    painter->save();
    painter->setFont(bold);
    painter->setPen(Qt::white);
    // The white copy goes first, so that the grey text covers it except at the lower edge.
    painter->drawText(QRectF(frame.x() + 3, y + 1, frame.width(), textHeight), flags, text);
    painter->setPen(Qt::darkGray);
    painter->drawText(QRectF(frame.x() + 3, y, frame.width(), textHeight), flags, text);
    painter->restore();
}

void SourceListGroupCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    drawInteriorWithFrame(painter, option.rect, index.data(Qt::DisplayRole).toString());
}
