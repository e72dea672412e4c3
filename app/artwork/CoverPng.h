#pragma once

#include <QByteArray>

class QImage;

// The PNG form in which covers are written into files. Encoded with libpng directly: each row
// filtered by the Paeth predictor and the result deflated by run-length matching only, which
// for photographs and drawn covers alike comes within about five per cent of the size of
// Qt's encoding (every filter tried, full deflate) in a fifth of its time or less. RGB, RGB
// with alpha when the image has an alpha channel, grey for a greyscale image, a palette for
// an image of indexed colours; the image's colour profile and resolution go with it. Empty
// for a null image or a failure. Any thread.
namespace CoverPng {
QByteArray encode(const QImage &image);
} // namespace CoverPng
