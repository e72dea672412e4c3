#include "ZVSoftwareUpdater.h"

void ZVSoftwareUpdater::setFeedURL(const QUrl &url)
{
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    _feedURL = web ? url : QUrl();
}
