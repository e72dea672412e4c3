/*
 * Runs the artist resource file's registration through call_once, ahead of each image lookup made
 * here.
 */
#include "ArtistResources.h"

#include "BrowserResources.h"

#include <QtGlobal>

#include <mutex>

void zvInitArtistResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(artist); });
}

QImage zvArtistImage(const char *name)
{
    return zvRegisteredImage(zvInitArtistResources, name);
}
