#include "OfInterestResources.h"

#include <QtGlobal>

#include <mutex>

void zvInitOfInterestResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(ofinterestimages); });
}
