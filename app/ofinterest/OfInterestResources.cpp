#include "OfInterestResources.h"

#include "KitResources.h"
#include "ListResources.h"
#include "PlayerResources.h"

#include <QtGlobal>

#include <mutex>

void zvInitOfInterestResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The group's icons are the kit's item icons; the lists' header and close images
        // and the player's playing marks are shared.
        zvInitKitResources();
        zvInitListResources();
        zvInitPlayerResources();
        Q_INIT_RESOURCE(ofinterest);
    });
}
