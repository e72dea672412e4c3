#pragma once

#include <QImage>

// Registers the browser library's images (its static library's resource file, which the
// linker would otherwise leave out). Safe to call any number of times.
void zvInitBrowserResources();
// One of the browser library's images, by its resource name.
QImage zvBrowserImage(const char *name);
// An image by its resource name, once registerResources has registered the file that holds it.
QImage zvRegisteredImage(void (*registerResources)(), const char *name);
