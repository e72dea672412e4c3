/*
 * Turns named commands and URLs from outside into player actions, store searches and opened pages.
 * Player commands go straight to the application controller, while searches and URLs are handed to
 * afterConfigurationLoaded as closures and may run after the call has returned. Both URL entries
 * end in openURLNow, where the service flag alone tells them apart.
 */
#include "ZVScriptCommands.h"

#include "AppController.h"
#include "ZVBrowserController.h"
#include "ZVActions.h"

#include "ZVCrateController.h"
#include "ZVServices.h"
#include "ZVSearchController.h"
#include "ZVURLAdditions.h"
#include "ZVWorkspace.h"

#include "ZVStringAdditions.h"

#include <QUrl>

namespace {

void sendToApplication(zv::ActionName action)
{
    // Without a controller the action is dropped silently.
    if (AppController *controller = AppController::sharedInstance())
        controller->performAction(action, nullptr);
}

} // namespace

QString ZVScriptCommands::run(const QString &name, const QStringList &arguments)
{
    // An unknown name and a wrong number of arguments both fall through to the same empty reply,
    // so the caller can't tell them from success. Note that "play previous" sends playPrevious,
    // not the separate action previous.
    if (name == QLatin1String("buy"))
        sendToApplication(zv::actions::addCurrentPlayingTrackToDefaultCrate);
    else if (name == QLatin1String("play"))
        sendToApplication(zv::actions::play);
    else if (name == QLatin1String("play next"))
        sendToApplication(zv::actions::next);
    else if (name == QLatin1String("play previous"))
        sendToApplication(zv::actions::playPrevious);
    else if (name == QLatin1String("search") && arguments.size() == 1)
        search(arguments.first());
    else if (name == QLatin1String("get URL") && arguments.size() == 1)
        handleURL(arguments.first());
    return {};
}

void ZVScriptCommands::search(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // The text is captured by value because the closure may outlive this call.
    AppController::afterConfigurationLoaded(
        [trimmed] { ZVServices::searchForAllMatching(trimmed); });
}

void ZVScriptCommands::handleURL(const QString &text)
{
    AppController::afterConfigurationLoaded([text] { openURLNow(text, false); });
}

void ZVScriptCommands::handleServiceURL(const QString &text)
{
    AppController::afterConfigurationLoaded([text] { openURLNow(text, true); });
}

void ZVScriptCommands::openURLNow(const QString &text, bool service)
{
    // Strict mode refuses malformed text instead of repairing it. A bare word still parses as a
    // relative URL, hence the test for a scheme.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (text.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return;
    // Tested before the scheme, so a store object ends here whether an application URL or a web
    // link names it.
    if (const ZVObjectPtr item = representedItem(url)) {
        ZVBrowserController::sharedInstance().showObjectInFront(item);
        return;
    }
    const bool ours = url.scheme().compare(kZVZarvelURLScheme, Qt::CaseInsensitive) == 0;
    const QString host = representedComponent(url);
    if (ours && host == QLatin1String("crate")) {
        // Any identifier is asked for: the sharing client sends it as one escaped path
        // segment, and refuses one that is no identifier with its error alert.
        ZVCrateController::sharedInstance().importSharedCrateWithIdentifier(
            representedCompontentIdentifier(url));
    } else if (ours && host == QLatin1String("search") && !service) {
        // The query is passed on still escaped: in "q=a%26b" a fully decoded ampersand would split
        // the value in two.
        const QVariantMap query = queryDictionaryUsingEncoding(url.query(QUrl::FullyEncoded));
        if (query.contains(QStringLiteral("q"))) {
            // The page opens its own tab and lives as the browser's page.
            auto *page = new ZVSearchController;
            page->searchType(searchTypeForKindWord(query.value(QStringLiteral("type")).toString()),
                             query.value(QStringLiteral("q")).toString());
        }
    }
    if (AppController *controller = AppController::sharedInstance(); controller && !service)
        controller->showMainWindow();
    // Reached for both kinds of call, but an application URL with an unknown host never goes to
    // the browser.
    if (!ours)
        ZVWorkspace::openURL(url);
}
