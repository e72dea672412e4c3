/*
 * Checks the mirror image made of a source: same size, upside down, fading from half opacity to
 * nothing over a given fraction of the height. The sample has a different colour in each half, so
 * the flip shows in the top row, and a row is judged by its strongest pixel, so that 0 proves the
 * whole row clear.
 */
#include "ReflectedImage.h"

#include <QColor>
#include <QPainter>

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Opaque, red in the top half and blue in the bottom half.
QImage sampleImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    // With an odd height the blue half takes the extra row: of 7 rows, 3 are red and 4 blue.
    painter.fillRect(0, height / 2, width, height - height / 2, Qt::blue);
    return image;
}

int maxAlphaOfRow(const QImage &image, int y)
{
    int alpha = 0;
    for (int x = 0; x < image.width(); ++x)
        alpha = std::max(alpha, image.pixelColor(x, y).alpha());
    return alpha;
}

} // namespace

TEST(ReflectedImage, MirrorFadesFromHalfOpacityOverTheFraction)
{
    const QImage source = sampleImage(20, 100);
    const QImage reflection = reflectedImage(source, 0.4f);
    ASSERT_EQ(reflection.size(), source.size());

    // The top row is the source's bottom row, at half opacity.
    const QColor top = reflection.pixelColor(5, 0);
    EXPECT_NEAR(top.alpha(), 128, 2);
    EXPECT_EQ(top.blue(), 255);
    EXPECT_EQ(top.red(), 0);

    // Fading down the band, then nothing from the band's end on.
    int previous = 255;
    // The band is 0.4 × 100 = 40 rows. Row 20 is halfway down it, so about half of 128 is left
    // there, and row 39 is almost clear.
    for (int y = 0; y < 40; ++y) {
        const int alpha = maxAlphaOfRow(reflection, y);
        EXPECT_LE(alpha, previous) << "row " << y;
        previous = alpha;
    }
    EXPECT_NEAR(maxAlphaOfRow(reflection, 20), 64, 3);
    EXPECT_LE(maxAlphaOfRow(reflection, 39), 4);
    for (int y = 40; y < 100; ++y)
        ASSERT_EQ(maxAlphaOfRow(reflection, y), 0) << "row " << y;
}

TEST(ReflectedImage, SourceTransparencyStaysTransparent)
{
    QImage source(10, 10, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    const QImage reflection = reflectedImage(source, 1.0f);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(maxAlphaOfRow(reflection, y), 0);
}

TEST(ReflectedImage, FractionZeroGivesATransparentImageOfTheSameSize)
{
    const QImage source = sampleImage(30, 12);
    // A negative fraction counts as zero.
    for (const float fraction : {0.0f, -0.5f}) {
        const QImage reflection = reflectedImage(source, fraction);
        ASSERT_EQ(reflection.size(), source.size());
        for (int y = 0; y < reflection.height(); ++y)
            ASSERT_EQ(maxAlphaOfRow(reflection, y), 0) << "row " << y;
    }
    EXPECT_TRUE(reflectedImage(QImage(), 0.5f).isNull());
}
