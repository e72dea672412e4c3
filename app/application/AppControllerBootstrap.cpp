// The store bootstrap: the store's configuration and then its genres, fetched on the main
// window's first activation, and the configuration-loaded notice that starts the rest.

#include "AppController.h"
#include "AppControllerSupport.h"

#include "ApplicationLogging.h"
#include "ZVAboutWindowController.h"
#include "ZVMainMenu.h"
#include "ZVPreferencesController.h"

#include "SourceListView.h"
#include "ZVController.h"

#include "ZVArtworkTaggerController.h"
#include "ZVBrowserController.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVDownloadController.h"
#include "ZVPlayerController.h"
#include "ZVPlayerHistory.h"
#include "ZVTrackmoorSourceGroupItem.h"

#include "ZVConfigurationAccessor.h"
#include "ZVGenre.h"

#include "foundation/Logging.h"
#include "ui/Alert.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

QList<ZVGenrePtr> genresFromVariants(const QVariantList &list)
{
    QList<ZVGenrePtr> genres;
    for (const QVariant &value : list) {
        if (auto genre = zvObjectFromVariant<ZVGenre>(value))
            genres.append(genre);
    }
    return genres;
}

} // namespace

// --- configuration and genres ---------------------------------------------------------------

ZVConfigurationAccessor &AppController::makeBootstrapAccessor()
{
    // One bootstrap request at a time; the one it replaces delivers nothing more.
    if (_bootstrapAccessor)
        _bootstrapAccessor->cancel();
    _bootstrapAccessor = std::make_shared<ZVConfigurationAccessor>(this, true, true);
    return *_bootstrapAccessor;
}

void AppController::fetchConfiguration()
{
    setTrackmoorStatusType(SourceItem::kStatusBusy);
    makeBootstrapAccessor().configuration();
}

void AppController::fetchGenres()
{
    setTrackmoorStatusType(SourceItem::kStatusBusy);
    _genrePages.clear();
    makeBootstrapAccessor().genres();
}

void AppController::setTrackmoorStatusType(int type)
{
    if (_trackmoorSourceItem)
        _trackmoorSourceItem->setStatusType(type);
}

bool AppController::hasCachedConfiguration() const
{
    for (const char *key : {"secureUrl", "dataUrl", "currencyId"}) {
        const QString name = QString::fromLatin1(key);
        if (!defaults().hasUserValueForKey(name) || defaults().stringForKey(name).isEmpty())
            return false;
    }
    return true;
}

void AppController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                     const QString &operation)
{
    if (operation == kConfigurationOperation) {
        setTrackmoorStatusType(SourceItem::kStatusCount);
        if (result.toBool()) {
            fetchGenres();
        } else {
            const zv::Error error = accessor->error();
            handleFetchConfigurationError(error.isNull() ? std::nullopt
                                                         : std::optional<zv::Error>(error));
        }
        return;
    }
    if (operation == kGenresOperation) {
        // The list is taken whole: a long list arrives in pages, one delivery each.
        _genrePages.append(result.toList());
        if (accessor->moreResults())
            return;
        setTrackmoorStatusType(SourceItem::kStatusCount);
        const QVariantList genres = std::exchange(_genrePages, {});
        handleGenreResponse(genres);
        postConfigurationLoaded();
    }
}

void AppController::requestDidFail(ZVAccessor *, const zv::Error &error, const QString &operation)
{
    setTrackmoorStatusType(SourceItem::kStatusCount);
    if (operation == kConfigurationOperation) {
        handleFetchConfigurationError(error);
        return;
    }
    // The genre list, its default and the store group keep their previous state; start-up
    // goes on with the stored list.
    _genrePages.clear();
    presentError(error);
    postConfigurationLoaded();
}

void AppController::handleFetchConfigurationError(const std::optional<zv::Error> &error)
{
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(error ? error->localizedDescription()
                               : QStringLiteral("Failed to fetch configuration"));
    const bool cached = hasCachedConfiguration();
    int retry = 0;
    int proceed = -1;
    int quit = 0;
    if (cached) {
        alert.setInformativeText(QStringLiteral(
            "Zarvel was unable to fetch some required configuration from Trackmoor. There is "
            "cached configuration, but this may not be correct."));
        retry = alert.addButton(QStringLiteral("Retry"));
        proceed = alert.addButton(QStringLiteral("Continue"));
        quit = alert.addButton(QStringLiteral("Quit"));
    } else {
        alert.setInformativeText(QStringLiteral(
            "Zarvel was unable to fetch some required configuration from Trackmoor."));
        retry = alert.addButton(QStringLiteral("Retry"));
        quit = alert.addButton(QStringLiteral("Quit"));
    }
    const int answer = alert.runModal(_mainWindow);
    if (answer == retry) {
        fetchConfiguration();
    } else if (answer == proceed) {
        // Go on with the cached configuration and genre list.
        postConfigurationLoaded();
    } else if (answer == quit) {
        // A quit that is cancelled (running downloads) leaves the application without a
        // configuration: offer the choice again.
        if (!terminate(this))
            handleFetchConfigurationError(error);
    }
}

void AppController::handleGenreResponse(const QVariantList &genreList)
{
    QList<ZVGenrePtr> genres = genresFromVariants(genreList);
    std::stable_sort(genres.begin(), genres.end(), [](const ZVGenrePtr &a, const ZVGenrePtr &b) {
        return a->name() < b->name();
    });

    if (const auto previous = ZVCatalogueSourceItem::storedGenres()) {
        for (const ZVGenrePtr &genre : std::as_const(genres)) {
            const auto old
                = std::find_if(previous->begin(), previous->end(),
                               [&](const ZVGenrePtr &p) { return p->isEqual(genre.get()); });
            if (old != previous->end())
                genre->setIsHidden((*old)->isHidden());
        }
    }

    zv::Error error;
    if (!ZVCatalogueSourceItem::storeGenres(genres, &error)) {
        ZV_LOG_CLASS(lcApplication, kClassName, QStringLiteral("handleGenreResponse"),
                     error.localizedDescription());
        return;
    }
    if (_trackmoorSourceItem)
        _trackmoorSourceItem->refresh();
}

void AppController::postConfigurationLoaded()
{
    if (_configurationLoaded)
        return;
    _configurationLoaded = true;
    zv::NotificationCenter::defaultCenter().post(ZVConfigurationLoadedNotification, this);
    // After the browser has reopened the saved tabs: a held link comes forward last.
    const QList<std::function<void()>> held = std::exchange(_workAfterConfiguration, {});
    for (const std::function<void()> &work : held)
        work();
}

void AppController::afterConfigurationLoaded(std::function<void()> work)
{
    AppController *controller = sharedInstance();
    if (!controller || controller->_configurationLoaded)
        work();
    else
        controller->_workAfterConfiguration.append(std::move(work));
}
