#include "BrowserResources.h"

#include "ImageNamed.h"

#include <QtGlobal>

#include <mutex>

void zvInitBrowserResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(browser); });
}

QImage zvBrowserImage(const char *name)
{
    zvInitBrowserResources();
    return zvImageNamed(QString::fromLatin1(name));
}
