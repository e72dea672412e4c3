/*
 * Paints one candidate of the results grid and fixes its geometry. paint fetches the candidate
 * through ResultRole, lets ZVArtworkImageCell fill the frame, then adds the size strip, the stroke
 * and the caption. The frame's place comes from rectForImageFrame alone, so hit testing agrees
 * with the drawing as long as it uses the same function.
 */
#include "ZVArtworkResultView.h"

#include "ZVArtworkImageCell.h"
#include "ZVArtworkImageView.h"
#include "ZVArtworkResultsModel.h"

#include <QPainter>

ZVArtworkResultView::ZVArtworkResultView(QObject *parent)
    : QStyledItemDelegate(parent)
{}

QRect ZVArtworkResultView::rectForImageFrame(const QRect &itemRect)
{
    const QPoint centre = itemRect.center();
    // center() rounds down for even sizes, hence the + 1. For a 104 x 116 item at 0, 0 the centre
    // is 51, 57 and the frame starts at 11, 12, leaving 11 points on either side.
    return QRect(centre.x() - 41 + 1, centre.y() - 41 + 1 - 5, 82, 82);
}

QColor ZVArtworkResultView::captionColour(bool selected)
{
    return selected ? QColor(Qt::white) : QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
}

QSize ZVArtworkResultView::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return itemSize();
}

void ZVArtworkResultView::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const ZVArtworkSearchResultPtr result
        = index.data(ZVArtworkResultsModel::ResultRole).value<ZVArtworkSearchResultPtr>();
    if (!result)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const QRect frame = rectForImageFrame(option.rect);
    painter->save();
    ZVArtworkImageCell::draw(*painter, QRectF(frame), result->image());
    if (!result->image().isNull() && result->hasLoadedImage())
        ZVArtworkImageView::drawSizeStrip(*painter, QRectF(frame).adjusted(2, 2, -2, -2),
                                          result->imageSize());
    painter->setPen(QPen(frameColour(selected), 2));
    painter->setBrush(Qt::NoBrush);
    // Inset by half the pen's width, the stroke fills the frame's outer 2 points, just the margin
    // ZVArtworkImageCell leaves around the image.
    painter->drawRect(QRectF(frame).adjusted(1, 1, -1, -1));
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    painter->setPen(captionColour(selected));
    const QRect caption(option.rect.left() + 2, frame.bottom() + 4, option.rect.width() - 4, 14);
    painter->drawText(
        caption, Qt::AlignHCenter | Qt::AlignTop,
        painter->fontMetrics().elidedText(result->name(), Qt::ElideRight, caption.width()));
    painter->restore();
}
