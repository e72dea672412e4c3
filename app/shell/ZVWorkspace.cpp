#include "ZVWorkspace.h"

#include "AppControllerInterface.h"
#include "ZVURLAdditions.h"

#include "foundation/Logging.h"

bool ZVWorkspace::openURL(const QUrl &url)
{
    if (!isOpenableWebURL(url)) {
        qInfo().noquote() << zv::classLogLine(QStringLiteral("ZVWorkspace"),
                                              QStringLiteral("openURL"), QStringLiteral("refused"),
                                              zv::loggableUrl(url.toString()));
        return false;
    }
    return ZVApplication::openExternalURL(url);
}

bool ZVWorkspace::openLinkURL(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0 || !url.isValid())
        return openURL(url);
    return ZVApplication::openExternalURL(url);
}
