/*
 * Registers the lists resource file through call_once, from any thread.
 */
#include "ListResources.h"

#include <QtGlobal>

#include <mutex>

void zvInitListResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(lists); });
}
