/*
 * Registers the player's resource once, even when several threads call together.
 */
#include "PlayerResources.h"

#include <QtGlobal>

#include <mutex>

void zvInitPlayerResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(player); });
}
