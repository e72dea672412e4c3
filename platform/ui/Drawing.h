#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace zv {

// Drawing operations that the themed views share. All of them work in the painter's
// logical coordinates (y grows downwards) and leave the painter's state as they found it.

// Rounds a rectangle to whole device pixels of the painter's device: its edges move to the
// nearest device-pixel boundary, so one-pixel lines and image caps land on whole pixels.
QRectF alignToDevicePixels(const QPainter &painter, const QRectF &rect);
QPointF alignToDevicePixels(const QPainter &painter, const QPointF &point);
// The same for a known device-pixel ratio.
QRectF alignToDevicePixels(const QRectF &rect, qreal devicePixelRatio);

// Draws the source part of image into target, as QPainter::drawImage does (a null source:
// the whole image), on the calling thread. The raster engine hands a fill of a hundred lines
// or more to its worker threads and waits for them, which holds the painting thread up while
// other work has the processors; drawn as bands of a few lines each (each band copied, or
// clipped out of the whole, so the pixels are the same), no fill is handed over.
void drawImageOnThisThread(QPainter &painter, const QRectF &target, const QImage &image,
                           const QRectF &source = QRectF());

// Draws a three-part image across rect. Horizontally: the start cap at its own width on the
// left, the end cap at its own width on the right, the centre stretched between them, all
// three scaled to the rect's height. Vertically the same from top to bottom with heights
// and widths swapped. When the rect is shorter than both caps, the caps share it in the
// ratio of their sizes and no centre is drawn. Null images are left out.
void drawThreePartImage(QPainter &painter, const QRectF &rect, const QImage &start,
                        const QImage &centre, const QImage &end, Qt::Orientation orientation,
                        qreal opacity = 1.0);

// Fills a line one device pixel thick along one edge of rect, inside it.
void drawEdgeLine(QPainter &painter, const QRectF &rect, Qt::Edge edge, const QColor &colour);

// Blurs the alpha channel of an image with a Gaussian-like kernel (three box passes) of the
// given radius in pixels, and colours the result: every pixel gets colour with its alpha
// scaled by the blurred coverage. The result is larger than the image by the radius on
// every side; its top-left corner lies at (-radius, -radius) of the source image.
QImage blurredShadow(const QImage &mask, int radius, const QColor &colour);

// A soft shadow of shape, moved by offset, drawn below (outside) it: call before the shape
// itself is filled. blurRadius is in logical points.
void drawOuterShadow(QPainter &painter, const QPainterPath &shape, const QPointF &offset,
                     qreal blurRadius, const QColor &colour);
// A soft shadow cast onto the inside of shape by its own edge, moved by offset, clipped to
// the shape (a sunken look): call after the shape has been filled.
void drawInnerShadow(QPainter &painter, const QPainterPath &shape, const QPointF &offset,
                     qreal blurRadius, const QColor &colour);

} // namespace zv
