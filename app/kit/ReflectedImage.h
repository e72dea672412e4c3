#pragma once

#include <QImage>

namespace zv {

// A faded mirror image of image for a reflection under it: image upside down, at 50 %
// opacity along the top edge and fading out to transparent over amountReflected (0 to 1)
// of its height; the rest is transparent. Same size and device pixel ratio as image, in
// QImage::Format_ARGB32_Premultiplied; a null image for a null image.
QImage reflectedImage(const QImage &image, float amountReflected);

} // namespace zv
