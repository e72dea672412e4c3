#pragma once

#include "ZVArtworkSearchResult.h"

#include <QRect>

class QPainter;

// Draws a candidate row: inset 5 points on both sides; with an artist the name in the upper
// half and "by <artist>" (the theme's secondary font, 8 points in) in the lower half, else the
// name centred over the whole row; the theme's highlighted text colour while selected.
class ZVArtworkSearchResultCell
{
public:
    static void paint(QPainter &painter, const QRect &frame, const ZVArtworkSearchResult &result,
                      bool highlighted);
    // The areas of the name and of the artist line (empty without artist).
    static QRect nameArea(const QRect &frame, const ZVArtworkSearchResult &result);
    static QRect artistArea(const QRect &frame, const ZVArtworkSearchResult &result);
};
