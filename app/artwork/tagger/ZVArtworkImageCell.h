#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// How a cover is framed in the results grid: the frame inset by 1 point filled black, and
// the image (the theme's small placeholder when there is none) drawn into the frame inset by
// 2 points.
class ZVArtworkImageCell
{
public:
    static void draw(QPainter &painter, const QRectF &frame, const QImage &image);
};
