#include "ArtistResources.h"

#include "ImageNamed.h"

#include <QString>
#include <QtGlobal>

#include <mutex>

void zvInitArtistResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(artist); });
}

QImage zvArtistImage(const char *name)
{
    zvInitArtistResources();
    return zvImageNamed(QString::fromLatin1(name));
}
