#include "BrowserResources.h"

#include <QtGlobal>

#include <mutex>

void zvInitBrowserResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(browser); });
}
