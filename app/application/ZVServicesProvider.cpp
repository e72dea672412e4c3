/*
 * Hands the text of a desktop Service to the script commands. The check is a separate call because
 * search and openURL return nothing and drop a blank text silently, so only check can give the
 * caller an error.
 */
#include "ZVServicesProvider.h"

#include "ZVScriptCommands.h"

#include <QCoreApplication>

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
    ZVScriptCommands::handleServiceURL(text);
}
