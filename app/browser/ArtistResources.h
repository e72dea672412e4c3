#pragma once

#include <QImage>

// Registers the artist pages' images and HTML templates (once; later calls do nothing).
void zvInitArtistResources();
// One of the artist pages' images ("image_place_holder_large", "artist_default_image",
// "artist_noise_bg").
QImage zvArtistImage(const char *name);
