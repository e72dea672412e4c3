#include "ZVServicesProvider.h"

#include "AppController.h"
#include "ZVScriptCommands.h"

#include "ZVCrateController.h"
#include "ZVServices.h"
#include "ZVURLAdditions.h"
#include "ZVWorkspace.h"

#include <QCoreApplication>
#include <QUrl>

QString ZVServicesProvider::check(const QString &service, const QString &text)
{
    if (!text.trimmed().isEmpty())
        return {};
    if (service == QLatin1String("search"))
        return QCoreApplication::translate(
            "ZVServicesProvider", "Failed to perform search, missing required pasteboard data.");
    return QCoreApplication::translate("ZVServicesProvider",
                                       "Failed to open URL, missing required pasteboard data.");
}

void ZVServicesProvider::search(const QString &text)
{
    ZVScriptCommands::search(text);
}

void ZVServicesProvider::openURL(const QString &text)
{
    AppController::afterConfigurationLoaded([text] { openURLNow(text); });
}

void ZVServicesProvider::openURLNow(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    if (const ZVObjectPtr item = representedItem(url)) {
        ZVServices::showObject(item, true);
        return;
    }
    const bool ours = url.scheme().compare(kZVZarvelURLScheme, Qt::CaseInsensitive) == 0;
    if (ours && representedComponent(url) == QLatin1String("crate")) {
        const QString identifier = representedCompontentIdentifier(url);
        if (isValidShareIdentifier(identifier))
            ZVCrateController::sharedInstance().importSharedCrateWithIdentifier(identifier);
    }
    if (!ours)
        ZVWorkspace::openURL(url);
}
