#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// Flat fixture images for the themed controls: every image the controls draw, registered
// under its name in one colour of its own (sizes like the real ones), so that pixels tell
// which image (cap, centre, state) was drawn where.
namespace controlfixtures {

// The names of all images the controls draw.
QStringList imageNames();
// Registers the fixtures; call before any control draws (the controls keep their images).
void registerFlatImages();
// The fixture colour of an image, by its name (with or without ".png").
QColor colourOf(const QString &name);

} // namespace controlfixtures
