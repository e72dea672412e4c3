// The store bootstrap: the store's configuration and then its genres, fetched on the main
// window's first activation, and the configuration-loaded notice that starts the rest.

#include "AppController.h"
#include "AppControllerSupport.h"
#include "AppLaunch.h"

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
#include "foundation/OperationQueue.h"
#include "ui/Alert.h"

#include <QHash>
#include <QMetaObject>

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

// --- the two requests made ahead -----------------------------------------------------------

// What an accessor delivered to its delegate: a result (with whether more pages follow and the
// accessor's error at that point) or a failure.
struct AppController::BootstrapDelivery
{
    bool failed = false;
    QVariant result;
    bool moreResults = false;
    zv::Error error;
};

// The configuration request and, once the configuration was read and stored, the genre
// request, run on a worker of its own with delivery there; what they deliver is kept per
// operation until the controller takes it on the main thread.
class AppController::BootstrapPrefetch : public QObject, public ZVAccessorDelegate
{
public:
    explicit BootstrapPrefetch(AppController *controller)
        : _controller(controller)
    {}

    ~BootstrapPrefetch() override
    {
        _queue.cancelAllOperations();
        _queue.waitUntilAllOperationsAreFinished();
    }

    void start() { startRequest(kConfigurationOperation); }

    // Main thread. Whether the operation was asked for and not yet taken; its deliveries go to
    // the controller from the event loop once the request has ended (they may have already).
    bool take(const QString &operation)
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        Request *request = requestFor(operation);
        if (!request || !request->started || request->taken)
            return false;
        request->taken = true;
        if (request->ended)
            handOver(operation);
        return true;
    }

    // Main thread: the deliveries of a taken, ended request, once.
    QList<BootstrapDelivery> takeDeliveries(const QString &operation)
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        Request *request = requestFor(operation);
        if (!request || !request->taken || !request->ended)
            return {};
        return std::exchange(request->deliveries, {});
    }

    // Worker.
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override
    {
        const bool more = accessor->moreResults();
        // The genre list is asked for once the configuration is in, as the controller would.
        if (operation == kConfigurationOperation && result.toBool())
            startRequest(kGenresOperation);
        record(operation, BootstrapDelivery{false, result, more, accessor->error()}, !more);
    }

    void requestDidFail(ZVAccessor *, const zv::Error &error, const QString &operation) override
    {
        record(operation, BootstrapDelivery{true, QVariant(), false, error}, true);
    }

private:
    struct Request
    {
        std::shared_ptr<ZVConfigurationAccessor> accessor;
        bool started = false;
        bool ended = false;
        bool taken = false;
        QList<BootstrapDelivery> deliveries;
    };

    Request *requestFor(const QString &operation)
    {
        if (operation == kConfigurationOperation)
            return &_configuration;
        if (operation == kGenresOperation)
            return &_genres;
        return nullptr;
    }

    void startRequest(const QString &operation)
    {
        auto accessor = std::make_shared<ZVConfigurationAccessor>(this, true, false);
        accessor->setOperationQueue(&_queue);
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            Request *request = requestFor(operation);
            request->accessor = accessor;
            request->started = true;
        }
        if (operation == kConfigurationOperation)
            accessor->configuration();
        else
            accessor->genres();
    }

    void record(const QString &operation, BootstrapDelivery delivery, bool ends)
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        Request *request = requestFor(operation);
        if (!request || request->ended)
            return;
        request->deliveries.append(std::move(delivery));
        request->ended = ends;
        if (ends && request->taken)
            handOver(operation);
    }

    // Any thread, with the lock held: the controller takes the deliveries from its event loop
    // (queued also on the main thread, as an accessor's delivery comes after the call that
    // started it).
    void handOver(const QString &operation)
    {
        AppController *controller = _controller;
        if (!controller)
            return;
        QMetaObject::invokeMethod(
            controller,
            [controller, operation] {
                deliver(controller, operation);
                // The configuration's delivery asks for the genres; when their answer is in
                // already, it comes in the same turn, so that the window is drawn once with
                // both rather than once in between.
                if (operation == kConfigurationOperation)
                    deliver(controller, kGenresOperation);
            },
            Qt::QueuedConnection);
    }

    // Main thread: hands a taken, ended request's deliveries to the controller (none when
    // they were handed over already).
    static void deliver(AppController *controller, const QString &operation)
    {
        if (!controller->_bootstrapPrefetch)
            return;
        const QList<BootstrapDelivery> deliveries
            = controller->_bootstrapPrefetch->takeDeliveries(operation);
        for (const BootstrapDelivery &delivery : deliveries) {
            if (delivery.failed)
                controller->requestDidFail(nullptr, delivery.error, operation);
            else
                controller->bootstrapRequestDidFinish(operation, delivery.result,
                                                      delivery.moreResults, delivery.error);
        }
    }

    AppController *const _controller;
    std::mutex _mutex;
    Request _configuration;
    Request _genres;
    zv::OperationQueue _queue{1, QStringLiteral("StoreBootstrap")};
};

bool AppController::prefetchBootstrap()
{
    // Nothing goes to the store before the licence is agreed.
    if (_bootstrapPrefetch || !AppLaunch::hasAgreedLicense())
        return false;
    _bootstrapPrefetch = std::make_shared<BootstrapPrefetch>(this);
    _bootstrapPrefetch->start();
    return true;
}

bool AppController::takePrefetchedBootstrap(const QString &operation)
{
    return _bootstrapPrefetch && _bootstrapPrefetch->take(operation);
}

// --- configuration and genres ---------------------------------------------------------------

void AppController::mainWindowDidBecomeKey()
{
    if (!_mainWindowKeyConnection)
        return;
    disconnect(_mainWindowKeyConnection);
    _mainWindowKeyConnection = {};
    fetchConfiguration();
}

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
    if (!takePrefetchedBootstrap(kConfigurationOperation))
        makeBootstrapAccessor().configuration();
}

void AppController::fetchGenres()
{
    setTrackmoorStatusType(SourceItem::kStatusBusy);
    _genrePages.clear();
    if (!takePrefetchedBootstrap(kGenresOperation))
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
    bootstrapRequestDidFinish(operation, result, accessor->moreResults(), accessor->error());
}

void AppController::bootstrapRequestDidFinish(const QString &operation, const QVariant &result,
                                              bool moreResults, const zv::Error &error)
{
    if (operation == kConfigurationOperation) {
        setTrackmoorStatusType(SourceItem::kStatusCount);
        if (result.toBool()) {
            fetchGenres();
        } else {
            handleFetchConfigurationError(error.isNull() ? std::nullopt
                                                         : std::optional<zv::Error>(error));
        }
        return;
    }
    if (operation == kGenresOperation) {
        // The list is taken whole: a long list arrives in pages, one delivery each.
        _genrePages.append(result.toList());
        if (moreResults)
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
