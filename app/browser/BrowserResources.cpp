/*
 * Registers the browser resource file at most once, and looks up images by name after running
 * whichever registration function the caller passes.
 */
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
    return zvRegisteredImage(zvInitBrowserResources, name);
}

QImage zvRegisteredImage(void (*registerResources)(), const char *name)
{
    registerResources();
    return zvImageNamed(QString::fromLatin1(name));
}
