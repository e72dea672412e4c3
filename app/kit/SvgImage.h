#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

// How the application's vector images become pixels: drawn at their own size in points, twice
// as many pixels (device pixel ratio 2). Used at run time and by the build, which draws the
// images ahead (zv_prerender_images), so that both give the same pixels.
QImage zvRenderSvgImage(const QString &path);

// The images drawn ahead, as the build writes them: a header ("ZVIMAGES", the count, the pixel
// ratio in hundredths), an entry per image (offset and length of its UTF-8 name, width, height,
// offset of its pixels; 24 bytes each), the names, and each image's premultiplied ARGB32 rows,
// 16-byte aligned, without padding. Little-endian, like the machines it is built for.
namespace zv::prerendered {
inline constexpr char kMagic[8] = {'Z', 'V', 'I', 'M', 'A', 'G', 'E', 'S'};
inline constexpr qsizetype kHeaderSize = 16;
inline constexpr qsizetype kEntrySize = 24;
} // namespace zv::prerendered
