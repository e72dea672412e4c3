/*
 * Registers the downloads image resources with Qt once, however often called.
 */
#include "DownloadsResources.h"

#include <QtGlobal>

#include <mutex>

void zvInitDownloadsResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(downloadsimages); });
}
