#pragma once

#include <QImage>
#include <QString>

// The application's image of that name: the resource ":/images/<name>.svg" (drawn at its own
// size, in points, twice as many pixels) or ":/images/<name>.png". A name may carry the ".png"
// extension the designs give ("splitview_bg.png"): it finds the same image. A null image when
// there is none. Images found are made once and shared. Main thread only (it may render SVG).
//
// Libraries that add images put them into a resource file under the prefix "/images" and
// register it (Q_INIT_RESOURCE) before the first look-up.
QImage zvImageNamed(const QString &name);

// Takes the images the build drew ahead (the table zv_prerender_images writes, see SvgImage.h):
// a name found there is read from the table's bytes instead of being drawn; the table must
// outlive every image. False, and nothing taken, when the table is not whole. Call before the
// first look-up.
bool zvUsePrerenderedImages(const uchar *data, qsizetype size);

// Puts an image under a name in place of the resource, for every later look-up (tests draw
// with flat fixture images this way). Call before the first look-up of that name.
void zvRegisterImage(const QString &name, const QImage &image);
