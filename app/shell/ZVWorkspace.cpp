#include "ZVWorkspace.h"

#include "ZVURLAdditions.h"

#include "foundation/Logging.h"

#include <QDesktopServices>

namespace {

ZVWorkspace::Opener &opener()
{
    static ZVWorkspace::Opener instance;
    return instance;
}

} // namespace

bool ZVWorkspace::openURL(const QUrl &url)
{
    if (!isOpenableWebURL(url)) {
        qInfo().noquote() << zv::classLogLine(QStringLiteral("ZVWorkspace"),
                                              QStringLiteral("openURL"), QStringLiteral("refused"),
                                              zv::loggableUrl(url.toString()));
        return false;
    }
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

bool ZVWorkspace::openLinkURL(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0 || !url.isValid())
        return openURL(url);
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void ZVWorkspace::setOpener(Opener newOpener)
{
    opener() = std::move(newOpener);
}
