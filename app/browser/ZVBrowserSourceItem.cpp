/*
 * Sets the row's fixed properties once, initialising the browser resources before the image is
 * looked up.
 */
#include "ZVBrowserSourceItem.h"

#include "BrowserResources.h"

#include "ImageNamed.h"

ZVBrowserSourceItem::ZVBrowserSourceItem()
{
    zvInitBrowserResources();
    setName(QStringLiteral("Browser"));
    setIsGroupItem(false);
    setIsLeaf(true);
    setImage(zvImageNamed(QStringLiteral("browser_16")));
}
