/*
 * Registers the two crates image resources once, even when several threads call it.
 */
#include "CratesResources.h"

#include <QtGlobal>

#include <mutex>

void zvInitCratesResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(cratesimages);
        Q_INIT_RESOURCE(cratesummaryimages);
    });
}
