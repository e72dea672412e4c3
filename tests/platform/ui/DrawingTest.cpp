/*
 * Checks the drawing helpers by painting into small images and comparing pixels. Most tests pick
 * single pixels on either side of a boundary, where an error of one pixel shows; the last compares
 * whole images with what QPainter draws itself. Painters are ended, by scope or by call, before an
 * image is read. Pixel positions count device pixels, so at a ratio of two they are twice the
 * painter's coordinates.
 */
#include "ui/Drawing.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace zv;

namespace {

// Width and height are in painter units: at a ratio of 2, a 20 by 20 canvas holds 40 by 40 pixels.
QImage canvas(int width, int height, qreal ratio = 1)
{
    QImage image(int(width * ratio), int(height * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace

TEST(Drawing, AlignsToDevicePixels)
{
    struct Case
    {
        QRectF rect;
        qreal ratio;
        QRectF expected;
    };
    // The edges are rounded, not the size. At ratio 1, top 0.6 goes to 1 and bottom 10.4 to 10,
    // giving a height of 9 from 9.8. At ratio 2, left 0.4 is device position 0.8, which rounds to
    // 1 and comes back as 0.5.
    const std::vector<Case> cases{
        {{0.4, 0.6, 10.2, 9.8}, 1, {0, 1, 11, 9}},
        {{0.4, 0.6, 10.2, 9.8}, 2, {0.5, 0.5, 10, 10}},
        {{3, 4, 5, 6}, 2, {3, 4, 5, 6}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(alignToDevicePixels(c.rect, c.ratio), c.expected) << c.ratio;

    // Through a painter: its translation and the device's ratio count.
    QImage image = canvas(20, 20, 2);
    QPainter painter(&image);
    painter.translate(0.3, 0);
    // The left edge lies at (1 + 0.3) x 2 = 2.6 device pixels and rounds to 3, which is 1.5 units.
    // Taking the translation off again gives 1.2, so the result is in the painter's own
    // coordinates.
    EXPECT_EQ(alignToDevicePixels(painter, QRectF(1, 1, 4, 4)), QRectF(1.2, 1, 4, 4));
}

TEST(Drawing, EdgeLinesAreOneDevicePixelInsideTheRect)
{
    for (qreal ratio : {1.0, 2.0}) {
        for (Qt::Edge edge : {Qt::LeftEdge, Qt::RightEdge, Qt::TopEdge, Qt::BottomEdge}) {
            QImage image = canvas(10, 10, ratio);
            QPainter painter(&image);
            drawEdgeLine(painter, QRectF(2, 2, 6, 6), edge, Qt::black);
            painter.end();
            // First and last device pixel inside the rect, which runs from 2 to 8: these are 2 and
            // 7 at ratio 1, 4 and 15 at ratio 2.
            const int low = int(2 * ratio), high = int(8 * ratio) - 1;
            int black = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) == qRgb(0, 0, 0)) {
                        ++black;
                        const bool onLine = edge == Qt::LeftEdge     ? x == low
                                            : edge == Qt::RightEdge  ? x == high
                                            : edge == Qt::TopEdge    ? y == low
                                                                     : y == high;
                        EXPECT_TRUE(onLine) << ratio << " " << int(edge) << " " << x << "," << y;
                    }
            // The count completes the position check: 6 or 12 black pixels mean the line spans the
            // full side and is one device pixel thick.
            EXPECT_EQ(black, int(6 * ratio)) << ratio << " " << int(edge);
        }
    }
}

TEST(Drawing, ThreePartImagesKeepTheirCaps)
{
    const QImage left = solid(4, 8, Qt::red), centre = solid(1, 8, Qt::green),
                 right = solid(3, 8, Qt::blue);
    QImage image = canvas(20, 8);
    {
        QPainter painter(&image);
        drawThreePartImage(painter, QRectF(0, 0, 20, 8), left, centre, right, Qt::Horizontal);
    }
    // Caps of 4 and 3 leave the centre pixels 4 to 16, so the checks sit on both sides of each
    // seam.
    EXPECT_EQ(image.pixel(0, 4), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(3, 4), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(4, 4), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(16, 4), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(17, 4), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(19, 4), qRgb(0, 0, 255));

    // Vertically, caps 8 x 4 and 8 x 3 over a 8 x 20 rect.
    QImage tall = canvas(8, 20);
    {
        QPainter painter(&tall);
        drawThreePartImage(painter, QRectF(0, 0, 8, 20), solid(8, 4, Qt::red),
                           solid(8, 1, Qt::green), solid(8, 3, Qt::blue), Qt::Vertical);
    }
    EXPECT_EQ(tall.pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_EQ(tall.pixel(4, 10), qRgb(0, 255, 0));
    EXPECT_EQ(tall.pixel(4, 17), qRgb(0, 0, 255));

    // Shorter than both caps: they share the length, no centre.
    QImage narrow = canvas(7, 8);
    {
        QPainter painter(&narrow);
        // The caps need 7 but have 3.5. The rect ends halfway through pixel 3, which is still
        // expected in full blue, with nothing painted beyond it.
        drawThreePartImage(painter, QRectF(0, 0, 3.5, 8), left, centre, right, Qt::Horizontal);
    }
    EXPECT_EQ(narrow.pixel(0, 4), qRgb(255, 0, 0));
    EXPECT_EQ(narrow.pixel(3, 4), qRgb(0, 0, 255));
    EXPECT_EQ(narrow.pixel(5, 4), qRgb(255, 255, 255));
}

TEST(Drawing, BlurSpreadsCoverageAndKeepsIt)
{
    QImage dot(9, 9, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixel(4, 4, qRgba(0, 0, 0, 255));
    // A radius of 0 adds no padding and leaves the coverage as it was.
    const QImage unblurred = blurredShadow(dot, 0, Qt::black);
    EXPECT_EQ(unblurred.size(), dot.size());
    EXPECT_EQ(qAlpha(unblurred.pixel(4, 4)), 255);

    // The radius is added on every side, 9 + 2 x 3 = 15, even when the source has nothing to cast
    // a shadow.
    const QImage blurred = blurredShadow(solid(9, 9, Qt::transparent).copy(), 3, Qt::black);
    EXPECT_EQ(blurred.size(), QSize(15, 15));

    QImage block(20, 20, QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::black);
    const QImage shadow = blurredShadow(block, 4, QColor(0, 0, 0, 128));
    ASSERT_EQ(shadow.size(), QSize(28, 28));
    // Solid in the middle (at the colour's alpha), fading towards the padded border, and
    // symmetric.
    EXPECT_NEAR(qAlpha(shadow.pixel(14, 14)), 128, 1);
    // The block itself starts at pixel 4 after the padding, so the three samples lie outside it,
    // on its edge and well inside.
    EXPECT_LT(qAlpha(shadow.pixel(1, 14)), qAlpha(shadow.pixel(4, 14)));
    EXPECT_LT(qAlpha(shadow.pixel(4, 14)), qAlpha(shadow.pixel(8, 14)));
    EXPECT_EQ(qAlpha(shadow.pixel(0, 0)), qAlpha(shadow.pixel(27, 27)));
    // Pixels x and 27 - x mirror each other in a width of 28, hence 2 and 25.
    EXPECT_EQ(qAlpha(shadow.pixel(2, 14)), qAlpha(shadow.pixel(25, 14)));
}

TEST(Drawing, InnerAndOuterShadowsStayOnTheirSide)
{
    QPainterPath shape;
    shape.addRect(10, 10, 20, 20);

    QImage outer = canvas(40, 40);
    {
        QPainter painter(&outer);
        drawOuterShadow(painter, shape, QPointF(0, 3), 2, Qt::black);
        // Covers whatever part of the shadow falls inside the shape, so the checks depend only on
        // what lies outside it.
        painter.fillPath(shape, Qt::white);
    }
    // Below the shape it is dark, above it (against the offset) and far away it is not.
    EXPECT_LT(qRed(outer.pixel(20, 31)), 128);
    // Moved down by 3, the shadow's body starts at y 13, and a blur of 2 does not bring it up to
    // 8.
    EXPECT_EQ(outer.pixel(20, 8), qRgb(255, 255, 255));
    EXPECT_EQ(outer.pixel(2, 2), qRgb(255, 255, 255));

    QImage inner = canvas(40, 40);
    {
        QPainter painter(&inner);
        // The fill has to come first here, because the inner shadow is painted over it.
        painter.fillPath(shape, Qt::white);
        drawInnerShadow(painter, shape, QPointF(0, 3), 2, Qt::black);
    }
    // The top edge inside is darkened, the bottom inside and everything outside are not.
    EXPECT_LT(qRed(inner.pixel(20, 10)), 128);
    // The offset pushes the shadow away from the bottom edge: moved by 3, its boundary lies at y
    // 33, too far for a blur of 2 to reach 28.
    EXPECT_EQ(inner.pixel(20, 28), qRgb(255, 255, 255));
    EXPECT_EQ(inner.pixel(20, 8), qRgb(255, 255, 255));
    EXPECT_EQ(inner.pixel(20, 32), qRgb(255, 255, 255));
}

TEST(Drawing, ImagesDrawnOnThePaintingThreadMatchTheEnginesOwnDrawing)
{
    // Copies and stretches, tall enough to be drawn in bands, under a clip with a hole (a
    // widget's paint region around a child), moved origins and a device ratio of two.
    QImage picture(60, 300, QImage::Format_ARGB32_Premultiplied);
    // The alpha of 230 matters: where two bands overlapped, the picture would be blended twice and
    // the pixels would differ. The colours change from pixel to pixel, so a shift shows as well.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor((x * 37) % 256, (y * 11) % 256, 120, 230));
    struct Case
    {
        QRectF target;
        QRectF source;
        QPointF origin;
        qreal ratio;
    };
    // In order: a plain copy, a copy of a part with a moved origin, a picture squeezed across and
    // stretched down, fractional edges, and a ratio of 2. An empty source stands for the whole
    // picture.
    const std::vector<Case> cases{
        {{10, 5, 60, 300}, {}, {}, 1},
        {{0, 0, 40, 250}, {10, 20, 40, 250}, {3, -7}, 1},
        {{4, 2, 15, 390}, {}, {}, 1},
        {{4.5, 2.25, 90, 333.5}, {0, 10, 60, 200}, {0.5, 1}, 1},
        {{2, 3, 60, 180}, {}, {1, 1}, 2},
    };
    for (const Case &c : cases) {
        QImage banded = canvas(120, 400, c.ratio);
        QImage whole = banded;
        // The hole takes out x 30 to 49 and y 60 to 259, so many rows are painted in two separate
        // pieces.
        const QRegion clip = QRegion(0, 0, 120, 400).subtracted(QRegion(30, 60, 20, 200));
        for (QImage *image : {&banded, &whole}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Set before the translation, so the clip stays in place while the origin moves under
            // it.
            painter.setClipRegion(clip);
            painter.translate(c.origin);
            const QRectF source = c.source.isNull() ? QRectF(picture.rect()) : c.source;
            if (image == &banded)
                drawImageOnThisThread(painter, c.target, picture, c.source);
            else
                painter.drawImage(c.target, picture, source);
        }
        // The comparison is exact and covers the whole canvas, including the hole, which must stay
        // white in both.
        EXPECT_EQ(banded, whole) << c.target.x() << "," << c.target.y() << " "
                                 << c.target.width() << "x" << c.target.height() << " ratio "
                                 << c.ratio;
    }
}
