/*
 * Draws one cover on a black ground, stretching it to the inset frame whatever its proportions; if
 * the placeholder is null too, only the ground remains.
 */
#include "ZVArtworkImageCell.h"

#include "ZVTheme.h"

#include <QPainter>

void ZVArtworkImageCell::draw(QPainter &painter, const QRectF &frame, const QImage &image)
{
    painter.fillRect(frame.adjusted(1, 1, -1, -1), Qt::black);
    const QImage shown = image.isNull() ? ZVTheme::theme().smallPlaceHolderImage() : image;
    if (shown.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(frame.adjusted(2, 2, -2, -2), shown);
    painter.restore();
}
