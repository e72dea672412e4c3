/*
 * Registers the image resources once, even with calls from several threads.
 */
#include "ArtworkTaggerResources.h"

#include <QtGlobal>

#include <mutex>

void zvInitArtworkTaggerResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(artworktagger); });
}
