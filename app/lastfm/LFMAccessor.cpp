/*
 * Asks the Last.fm web API about artists and turns each JSON reply into model objects for a
 * delegate. A public request method goes through request(), which reads the settings and builds
 * the HTTP request on the main thread, then queues State::processRequest. That step sends it,
 * parses the body through resultForReplyBody and posts the outcome back to deliver(), the one
 * place that calls the delegate. Both threads meet in the State object with its atomic flags.
 * Cancelling is final, since nothing here clears its flag.
 */
#include "LFMAccessor.h"

#include "LFMEvent.h"
#include "LFMImage.h"

#include "foundation/BundleInfo.h"
#include "foundation/ErrorDomains.h"
#include "foundation/HttpClient.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/QueueDispatch.h"
#include "foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

Q_LOGGING_CATEGORY(lcLastFm, "zarvel.lastfm")

namespace {

// These names pick the parser in resultForReplyBody and resultForReply, and operation() reports
// them, colon included. Both functions read a name that matches none of the first three as an
// images request.
constexpr QLatin1StringView kArtistWithName{"artistWithName:"};
constexpr QLatin1StringView kSimilarArtists{"similarArtistsToArtist:"};
constexpr QLatin1StringView kEvents{"eventsForArtist:"};
constexpr QLatin1StringView kImages{"imagesForArtist:"};

// T must be constructible from a QVariantMap. Elements that are not objects are dropped and a
// missing path gives an empty list, neither counting as an error.
template <typename T>
QList<std::shared_ptr<T>> objectsAt(const QVariantMap &reply, const QString &keyPath)
{
    QList<std::shared_ptr<T>> objects;
    for (const QVariant &element : LFMObject::listValue(LFMObject::valueForKeyPath(reply, keyPath))) {
        if (element.typeId() == QMetaType::QVariantMap)
            objects.append(std::make_shared<T>(element.toMap()));
    }
    return objects;
}

zv::Error lfmError(qint64 code, const QString &description)
{
    return zv::Error::withDescription(zv::kLFMErrorDomain, code, description);
}

} // namespace

LFMAccessor::LFMAccessor(LFMAccessorDelegate *delegate, QObject *parent)
    : QObject(parent)
    , _state(std::make_shared<State>())
    , _queue(std::make_unique<zv::OperationQueue>(1, QStringLiteral("LFMAccessor")))
{
    setDelegate(delegate);
    _userAgent = QStringLiteral("%1/%2").arg(zv::BundleInfo::bundleName(),
                                             zv::BundleInfo::shortVersionString());
}

LFMAccessor::~LFMAccessor()
{
    // The running transfer sees the flag within a poll and ends, so the queue drains quickly.
    _state->cancelled = true;
    _queue.reset();
}

LFMAccessorDelegate *LFMAccessor::delegate() const
{
    return _delegateObject ? _delegate : nullptr;
}

// A delegate that is not a QObject casts to null here, so delegate() returns null and answers are
// dropped. The raw pointer serves for the call, the QPointer only to tell whether the object still
// lives.
void LFMAccessor::setDelegate(LFMAccessorDelegate *delegate)
{
    _delegate = delegate;
    _delegateObject = dynamic_cast<QObject *>(delegate);
}

void LFMAccessor::artistWithName(const QString &name)
{
    request(kArtistWithName, QStringLiteral("artist.getinfo"), name, false);
}

void LFMAccessor::similarArtistsToArtist(const LFMArtistPtr &artist)
{
    request(kSimilarArtists, QStringLiteral("artist.getsimilar"), artist ? artist->name() : QString(),
            true);
}

void LFMAccessor::eventsForArtist(const LFMArtistPtr &artist)
{
    request(kEvents, QStringLiteral("artist.getevents"), artist ? artist->name() : QString(), false);
}

void LFMAccessor::imagesForArtist(const LFMArtistPtr &artist)
{
    request(kImages, QStringLiteral("artist.getimages"), artist ? artist->name() : QString(), false);
}

// The flag takes effect at three points: before a queued request is sent, during a transfer
// through its isCancelled callback, and in deliver() for an answer already posted.
void LFMAccessor::cancel()
{
    _state->cancelled = true;
    _state->running = false;
}

// The method goes in as it stands, but name and key are escaped so that neither can end its own
// parameter: "AC/DC & Co" becomes AC%2FDC%20%26%20Co. Trailing slashes are cut from the root so
// that the path does not start with two.
QUrl LFMAccessor::requestUrl(const QString &method, const QString &name, const QString &apiKey,
                             const QString &apiRoot, bool withLimit)
{
    QString root = apiRoot;
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    QString text = root + QStringLiteral("/2.0/?method=") + method + QStringLiteral("&artist=")
                   + QString::fromLatin1(QUrl::toPercentEncoding(name))
                   + QStringLiteral("&api_key=")
                   + QString::fromLatin1(QUrl::toPercentEncoding(apiKey))
                   + QStringLiteral("&format=json");
    if (withLimit)
        text += QStringLiteral("&limit=10");
    return QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
}

QVariant LFMAccessor::resultForReply(const QString &operation, const QVariantMap &reply,
                                     const QString &webRoot)
{
    if (operation == kArtistWithName) {
        // A missing or non-object entry converts to an empty map, giving an artist with empty
        // fields, not a null pointer.
        const QVariant artist = reply.value(QStringLiteral("artist"));
        return QVariant::fromValue(std::make_shared<LFMArtist>(artist.toMap(), webRoot));
    }
    if (operation == kSimilarArtists) {
        LFMArtistList artists;
        for (const QVariant &element : LFMObject::listValue(
                 LFMObject::valueForKeyPath(reply, QStringLiteral("similarartists.artist")))) {
            if (element.typeId() == QMetaType::QVariantMap)
                artists.append(std::make_shared<LFMArtist>(element.toMap(), webRoot));
        }
        // Names compare by code unit, so "Zoe" sorts before "abba"; artists with equal names keep
        // the reply's order.
        std::stable_sort(artists.begin(), artists.end(),
                         [](const LFMArtistPtr &a, const LFMArtistPtr &b) {
                             return a->name() < b->name();
                         });
        return QVariant::fromValue(artists);
    }
    if (operation == kEvents)
        return QVariant::fromValue(objectsAt<LFMEvent>(reply, QStringLiteral("events.event")));
    return QVariant::fromValue(objectsAt<LFMImage>(reply, QStringLiteral("images.image")));
}

// The error pointer must not be null. It is written only on failure, so the caller passes in a
// fresh error and tests it afterwards.
QVariant LFMAccessor::resultForReplyBody(const QString &operation, const QByteArray &body,
                                         const QString &webRoot, zv::Error *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (document.isNull()) {
        qCWarning(lcLastFm, "[%s] (%s): %s", "LFMAccessor",
                  "processRequest:resultHandler:", qPrintable(parseError.errorString()));
        *error = lfmError(kInvalidResponseError,
                          QCoreApplication::translate("LFMAccessor", "Invalid response received"));
        return {};
    }
    // The document stays in its compact form; values are made of the one entry read.
    const QJsonObject reply = document.object();
    // A reply of {"error": 6, "message": "..."} becomes code 6 in the Last.fm domain; going
    // through a variant also accepts the code as a numeric string.
    if (reply.contains(QLatin1String("error"))) {
        *error = lfmError(reply.value(QLatin1String("error")).toVariant().toLongLong(),
                          reply.value(QLatin1String("message")).toVariant().toString());
        return {};
    }
    // Each entry must be the first segment of the key path that resultForReply follows, such as
    // "events" for "events.event"; otherwise the result comes out empty.
    QString entry = QStringLiteral("images");
    if (operation == kArtistWithName)
        entry = QStringLiteral("artist");
    else if (operation == kSimilarArtists)
        entry = QStringLiteral("similarartists");
    else if (operation == kEvents)
        entry = QStringLiteral("events");
    return resultForReply(operation, {{entry, reply.value(entry).toVariant()}}, webRoot);
}

void LFMAccessor::request(const QString &operation, const QString &method, const QString &name,
                          bool withLimit)
{
    // Set at once for the caller and again in deliver(), because several requests may be queued
    // before the first answer arrives.
    _operation = operation;
    const zv::UserDefaults &defaults = zv::UserDefaults::standard();
    const QString apiKey = defaults.stringForKey(kApiKeyKey).trimmed();
    const QString webRoot = defaults.stringForKey(kWebRootKey);
    if (apiKey.isEmpty()) {
        // This answer skips the operation queue, so it can reach the delegate before those of
        // requests made earlier.
        const zv::Error error = lfmError(kMissingApiKeyError,
                                         tr("No Last.fm API key is set in the settings"));
        // Handed to the event loop even on the main thread, so the caller sees no answer
        // before the request method returns.
        QMetaObject::invokeMethod(
            this, [this, operation, error] { deliver(operation, {}, error); },
            Qt::QueuedConnection);
        return;
    }
    zv::HttpRequest httpRequest(
        requestUrl(method, name, apiKey, defaults.stringForKey(kApiRootKey), withLimit));
    httpRequest.headers.set(QByteArrayLiteral("User-Agent"), _userAgent.toUtf8());
    httpRequest.idleTimeout = std::chrono::milliseconds(_timeoutMs);
    httpRequest.deadline = std::chrono::milliseconds(_timeoutMs);
    httpRequest.maxBodyBytes = kMaxReplyBytes;
    // The step gets all it needs as arguments and does not read the client's members from the
    // queue. The QPointer is only carried there; it is tested on the main thread.
    zv::performSelector(_state, &State::processRequest, *_queue, httpRequest, operation, webRoot,
                        QPointer<LFMAccessor>(this));
}

void LFMAccessor::State::processRequest(const zv::HttpRequest &request, const QString &operation,
                                        const QString &webRoot, QPointer<LFMAccessor> client)
{
    if (cancelled)
        return;
    running = true;
    zv::HttpTransferOptions options;
    options.isCancelled = [this] { return cancelled.load(); };
    const zv::HttpResponse response = zv::HttpClient::send(request, options);
    QVariant result;
    zv::Error error;
    if (response.isFailure()) {
        // The description names no URL, so no key reaches the log.
        qCWarning(lcLastFm, "[%s] (%s): %s", "LFMAccessor", "processRequest:resultHandler:",
                  qPrintable(response.error.localizedDescription()));
        error = response.error;
    } else {
        running = false;
        result = resultForReplyBody(operation, response.body, webRoot, &error);
    }
    // Cleared before the answer is posted, so isRunning() is already false in the delegate's
    // callback unless the next queued request has started.
    running = false;
    zv::runOnMainThread(
        [client, operation, result, error] {
            // The client may have been destroyed since the request. It belongs to this same
            // thread, so it cannot vanish between the test and the call.
            if (client)
                client->deliver(operation, result, error);
        },
        false);
}

void LFMAccessor::deliver(const QString &operation, const QVariant &result, const zv::Error &error)
{
    if (_state->cancelled)
        return;
    LFMAccessorDelegate *target = delegate();
    if (!target)
        return;
    _operation = operation;
    if (error)
        target->lfmAccessorDidFail(this, error);
    else
        target->lfmAccessorDidFinish(this, result);
}
