#pragma once

#include <QColor>
#include <QImage>

// Small coloured dots (16 x 16 points) shown in table cells by the player's and the
// of-interest value transformers. Main thread only.
class ZVIndicatorImage
{
public:
    ZVIndicatorImage() = delete;

    // Made on the first call and kept for the rest of the process.
    static QImage orangeIndicator(); // playlist row state
    static QImage purpleIndicator(); // played items and playlist row state
    static QImage redIndicator();    // playlist row state

    // A new dot of the colour: an 8-point circle centred in the image over a soft shadow,
    // with a faint gloss towards the top. Not cached.
    static QImage indicatorWithColour(const QColor &colour);

    // Points per side of every indicator.
    static constexpr int kSize = 16;
};
