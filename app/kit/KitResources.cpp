/*
 * Registers two resource sets once per process, even when several threads call together.
 */
#include "KitResources.h"

#include <QtGlobal>

#include <mutex>

void zvInitKitResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(kittheme);
        Q_INIT_RESOURCE(kitcontrols);
    });
}
