/*
 * Carries a cover search from a record to a service's answer. forMetadata() takes a snapshot of
 * the record and settings, and startSearch() queues an operation that prepares its own copy,
 * checks the setup, searches and posts the candidates to the main thread. All copies of a context
 * share one cancel flag, read before preparing, before searching, during a transfer and before the
 * signal. The static helpers build URLs, send requests and turn unusable text into empty values
 * for the concrete searches.
 */
#include "ZVArtworkProvider.h"

#include "ArtworkDefaults.h"
#include "ArtworkLogging.h"
#include "SignedAwsSearchRequest.h"
#include "ZVArtworkSearcher.h"
#include "ZVAudioFileMetadata.h"

#include "TrackmoorConstants.h"

#include "foundation/BundleInfo.h"
#include "foundation/HttpClient.h"
#include "foundation/Logging.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"

#include <cmath>

namespace {

// Answers of the searches are small documents; anything larger is refused.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

} // namespace

ZVArtworkSearchContext ZVArtworkSearchContext::forMetadata(const ZVAudioFileMetadata &metadata)
{
    ZVArtworkSearchContext context;
    // An album title of "" with a track title of "Blue" searches for "Blue". The albumTitle field
    // below takes no such fallback, so it can be empty while title is not.
    context.title = metadata.albumTitle().isEmpty() ? metadata.trackTitle() : metadata.albumTitle();
    if (context.title.isNull())
        context.title = QLatin1String("");
    context.artist
        = metadata.albumArtist().isNull() ? QString(QLatin1String("")) : metadata.albumArtist();
    context.albumTitle = metadata.albumTitle();

    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    context.storeRoot = defaults.stringForKey(QStringLiteral("apiUrl"));
    context.discogsRoot = defaults.stringForKey(ZVArtworkDefaults::kDiscogsUrl);
    // Trimming turns a key made only of blanks into an empty one, which then counts as not set.
    context.discogsKey = defaults.stringForKey(ZVArtworkDefaults::kDiscogsApiKey).trimmed();
    context.lastFmRoot = defaults.stringForKey(ZVArtworkDefaults::kLastFmUrl);
    context.lastFmKey = defaults.stringForKey(ZVArtworkDefaults::kLastFmApiKey).trimmed();
    context.retailerEndpoint = defaults.stringForKey(SignedAwsSearchRequest::kEndpointDefaultsKey);
    context.retailerKeyId
        = defaults.stringForKey(SignedAwsSearchRequest::kAccessKeyIdDefaultsKey).trimmed();
    // The secret key is read on the retailer's search thread: it lives in the keyring, which
    // may first ask the user to unlock it.
    context.associateTag = defaults.stringForKey(SignedAwsSearchRequest::kAssociateTagDefaultsKey);
    context.userAgent = QStringLiteral("Zarvel/%1").arg(zv::BundleInfo::shortVersionString());
    context.referer = kRefererHeader;
    return context;
}

ZVArtworkProvider::ZVArtworkProvider(ZVArtworkSourceNumber source, const QString &name)
    : _source(source)
    , _name(name)
{}

void ZVArtworkProvider::startSearch(const ZVArtworkSearchContext &context,
                                    zv::OperationQueue &queue)
{
    // shared_from_this() requires that a shared_ptr already owns the provider. The lambda is
    // mutable so that this reference can be moved on to the main thread at the end.
    queue.addOperation([shared = context, provider = shared_from_this()]() mutable {
        // prepare() writes into this copy, so the caller's context never receives the secret. The
        // cancel flag is a shared pointer, so cancelling still reaches the copy.
        ZVArtworkSearchContext context = shared;
        QList<ZVArtworkSearchResultPtr> results;
        if (!context.isCancelled())
            provider->prepare(context);
        // Asked after prepare(), which may supply a setting that the check needs.
        const bool setUp = provider->isSetUp(context);
        if (setUp && !context.isCancelled())
            results = provider->search(context);
        // Exactly one delivery per request; dropped on the main thread when cancelled. The
        // provider goes along, so that it ends on the main thread, where it lives.
        zv::runOnMainThread(
            [cancelled = context.cancelled, provider = std::move(provider), results, setUp] {
                // Read again here because a cancel may arrive after the search ended but before
                // this block runs.
                if (!cancelled->load())
                    Q_EMIT provider->searchFinished(results, setUp);
            },
            false);
    });
}

bool ZVArtworkProvider::isSetUp(const ZVArtworkSearchContext &) const
{
    return true;
}

void ZVArtworkProvider::prepare(ZVArtworkSearchContext &) const {}

void ZVArtworkProvider::logFailure(const QString &step, const QString &message)
{
    // Every provider logs under this one class name, so the step and message must tell failures
    // apart.
    ZV_LOG_CLASS(lcArtwork, QStringLiteral("ZVArtworkSearcher"), step, message);
}

QString ZVArtworkProvider::trimmedRoot(const QString &root)
{
    QString text = root.trimmed();
    // "host/v1//" becomes "host/v1", and a root of slashes only becomes empty.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QUrl ZVArtworkProvider::urlBelowRoot(const QString &root, const QString &pathAndQuery)
{
    const QUrl base(trimmedRoot(root), QUrl::StrictMode);
    // A root with a query or fragment is refused, since the appended path would become part of it.
    if (!ZVArtworkSearcher::isFetchableUrl(base) || base.hasQuery() || base.hasFragment())
        return {};
    // Joined in encoded form, so an existing %20 is not escaped a second time. The path must bring
    // its own leading slash, as the root has lost its last one, and must be plain ASCII, because
    // toLatin1() cannot keep other letters.
    return QUrl::fromEncoded(base.toEncoded() + pathAndQuery.toLatin1(), QUrl::StrictMode);
}

QSizeF ZVArtworkProvider::sizeFromTexts(const QString &width, const QString &height)
{
    bool ok = false;
    const double w = width.trimmed().toDouble(&ok);
    const double wValue = ok && std::isfinite(w) ? w : 0.0;
    const double h = height.trimmed().toDouble(&ok);
    const double hValue = ok && std::isfinite(h) ? h : 0.0;
    return QSizeF(wValue, hValue);
}

QString ZVArtworkProvider::firstText(const zv::XmlNode &context, const QString &xpath,
                                     zv::Error *error)
{
    const QList<zv::XmlNode> nodes = context.nodesForXPath(xpath, error);
    // A query that fails and one that matches nothing both give ""; only the error tells them
    // apart.
    return nodes.isEmpty() ? QString(QLatin1String("")) : nodes.first().stringValue().trimmed();
}

// Blanks and letters outside ASCII, which services leave in their image paths, are
// percent-escaped.
QUrl ZVArtworkProvider::imageUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    return ZVArtworkSearcher::isFetchableUrl(url) ? url : QUrl();
}

std::optional<QByteArray> ZVArtworkProvider::sendRequest(const QUrl &url,
                                                         const ZVArtworkSearchContext &context,
                                                         bool withSearchHeaders)
{
    if (!ZVArtworkSearcher::isFetchableUrl(url)) {
        logFailure(QStringLiteral("sendRequest"),
                   QStringLiteral("not an http or https URL: %1")
                       .arg(ZVArtworkSearcher::urlForLog(url)));
        return std::nullopt;
    }
    zv::HttpRequest request(url);
    request.idleTimeout = context.requestTimeout;
    // The same limit applies to silence and to the whole transfer, so an answer that trickles in
    // cannot outlast it.
    request.deadline = context.requestTimeout;
    request.maxBodyBytes = kMaxAnswerBytes;
    if (withSearchHeaders) {
        request.headers.set("User-Agent", context.userAgent.toUtf8());
        request.headers.set("Accept-Encoding", "gzip");
        request.headers.set("Referer", context.referer.toUtf8());
    }
    zv::HttpTransferOptions options;
    // The callback holds its own reference to the flag and needs nothing else from the context.
    options.isCancelled = [flag = context.cancelled] { return flag->load(); };
    const zv::HttpResponse response = zv::HttpClient::send(request, options);
    if (response.isFailure()) {
        // A cancelled transfer also arrives as a failure, but it is expected and stays out of the
        // log.
        if (!context.isCancelled())
            logFailure(QStringLiteral("sendRequest"),
                       QStringLiteral("%1 (%2)").arg(response.error.localizedDescription(),
                                                     ZVArtworkSearcher::urlForLog(url)));
        return std::nullopt;
    }
    if (response.statusCode < 200 || response.statusCode > 299) {
        logFailure(QStringLiteral("sendRequest"),
                   QStringLiteral("HTTP status %1 (%2)")
                       .arg(response.statusCode)
                       .arg(ZVArtworkSearcher::urlForLog(url)));
        return std::nullopt;
    }
    // An empty body of a 2xx answer is still a value, distinct from the nullopt of a failure.
    return response.body;
}
