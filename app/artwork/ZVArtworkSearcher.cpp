#include "ZVArtworkSearcher.h"

#include "ArtworkDefaults.h"
#include "ArtworkLogging.h"
#include "SignedAwsSearchRequest.h"

#include "TrackmoorConstants.h"
#include "ZVImage.h"
#include "ZVImageLoader.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVSearchAccessor.h"

#include "foundation/BundleInfo.h"
#include "foundation/HttpClient.h"
#include "foundation/Logging.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr QLatin1StringView kClassName{"ZVArtworkSearcher"};
// Answers of the searches are small documents; anything larger is refused.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
constexpr int kDiscogsReleaseLimit = 10;

void logFailure(const QString &step, const QString &message)
{
    ZV_LOG_CLASS(lcArtwork, kClassName, step, message);
}

QString trimmedRoot(const QString &root)
{
    QString text = root.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// A root and an already escaped path and query as one URL; invalid when the root is no http
// or https URL.
QUrl urlBelowRoot(const QString &root, const QString &pathAndQuery)
{
    const QUrl base(trimmedRoot(root), QUrl::StrictMode);
    if (!ZVArtworkSearcher::isFetchableUrl(base) || base.hasQuery() || base.hasFragment())
        return {};
    return QUrl::fromEncoded(base.toEncoded() + pathAndQuery.toLatin1(), QUrl::StrictMode);
}

// "{w,h}" read as the platform reads a size: a text that is no number counts as 0.
QSizeF sizeFromTexts(const QString &width, const QString &height)
{
    bool ok = false;
    const double w = width.trimmed().toDouble(&ok);
    const double wValue = ok && std::isfinite(w) ? w : 0.0;
    const double h = height.trimmed().toDouble(&ok);
    const double hValue = ok && std::isfinite(h) ? h : 0.0;
    return QSizeF(wValue, hValue);
}

QString firstText(const zv::XmlNode &context, const QString &xpath, zv::Error *error)
{
    const QList<zv::XmlNode> nodes = context.nodesForXPath(xpath, error);
    return nodes.isEmpty() ? QString(QLatin1String("")) : nodes.first().stringValue().trimmed();
}

// The image URL of a candidate: absolute http or https, else none. Blanks and letters
// outside ASCII, which services leave in their image paths, are percent-escaped.
QUrl imageUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    return ZVArtworkSearcher::isFetchableUrl(url) ? url : QUrl();
}

// The store search's delegate, living on the search thread for the synchronous request.
class StoreSearchDelegate : public QObject, public ZVAccessorDelegate
{
public:
    explicit StoreSearchDelegate(const QString &albumTitle)
        : _albumTitle(albumTitle)
    {}

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result, const QString &) override
    {
        if (!delivered) {
            results = ZVArtworkSearcher::searchResultsFromStorePage(result.toList(), _albumTitle);
            delivered = true;
        }
        // One page is enough: no further page is fetched.
        accessor->cancel();
    }

    void requestDidFail(ZVAccessor *, const zv::Error &error, const QString &) override
    {
        if (!error.isNull())
            logFailure(QStringLiteral("searchTrackmoor"), error.localizedDescription());
        delivered = true;
    }

    QList<ZVArtworkSearchResultPtr> results;
    bool delivered = false;

private:
    QString _albumTitle;
};

} // namespace

ZVArtworkSearchContext ZVArtworkSearchContext::forMetadata(const ZVAudioFileMetadata &metadata)
{
    ZVArtworkSearchContext context;
    context.title = metadata.albumTitle().isEmpty() ? metadata.trackTitle() : metadata.albumTitle();
    if (context.title.isNull())
        context.title = QLatin1String("");
    context.artist
        = metadata.albumArtist().isNull() ? QString(QLatin1String("")) : metadata.albumArtist();
    context.albumTitle = metadata.albumTitle();

    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    context.storeRoot = defaults.stringForKey(QStringLiteral("apiUrl"));
    context.discogsRoot = defaults.stringForKey(ZVArtworkDefaults::kDiscogsUrl);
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

ZVArtworkSearcher::ZVArtworkSearcher(const ZVAudioFileMetadataPtr &metadata, QObject *delegate)
    : _metadata(metadata)
    , _delegate(delegate)
{
    if (_metadata)
        _context = ZVArtworkSearchContext::forMetadata(*_metadata);
}

ZVArtworkSearcher::~ZVArtworkSearcher()
{
    // Running searches end their transfers and their results are dropped.
    cancel();
}

zv::OperationQueue &ZVArtworkSearcher::searchQueue()
{
    // Four operations per search; a cancelled search ends its transfers at once, so a few
    // searches in a row never wait for one another.
    static zv::OperationQueue *queue = new zv::OperationQueue(
        std::max(8, zv::OperationQueue::defaultMaxConcurrentOperationCount()),
        QStringLiteral("artwork-search"));
    return *queue;
}

void ZVArtworkSearcher::start()
{
    if (_started || !_metadata)
        return;
    _started = true;
    const ZVArtworkSearchContext context = _context;
    const QPointer<ZVArtworkSearcher> self(this);
    using Search = QList<ZVArtworkSearchResultPtr> (*)(const ZVArtworkSearchContext &);
    const std::pair<Search, int> searches[] = {
        {&ZVArtworkSearcher::searchTrackmoor, ZVArtworkSourceStore},
        {&ZVArtworkSearcher::searchDiscogs, ZVArtworkSourceDiscogs},
        {&ZVArtworkSearcher::searchRetailer, ZVArtworkSourceRetailer},
        {&ZVArtworkSearcher::searchLastFM, ZVArtworkSourceLastFm},
    };
    for (const auto &[search, source] : searches) {
        searchQueue().addOperation([shared = context, self, search = search, source = source] {
            ZVArtworkSearchContext context = shared;
            QList<ZVArtworkSearchResultPtr> results;
            if (source == ZVArtworkSourceRetailer && context.retailerSecret.isEmpty()
                && !context.isCancelled())
                context.retailerSecret = SignedAwsSearchRequest::decodeKey(
                    SignedAwsSearchRequest::secretKeySetting().value());
            const bool setUp = isSetUp(context, source);
            if (setUp && !context.isCancelled())
                results = search(context);
            // Exactly one delivery per service; dropped on the main thread when cancelled.
            zv::runOnMainThread(
                [context, self, results, source, setUp] {
                    if (!self || context.isCancelled())
                        return;
                    self->deliver(results, source, setUp);
                },
                false);
        });
    }
}

bool ZVArtworkSearcher::isSetUp(const ZVArtworkSearchContext &context, int source)
{
    switch (source) {
    case ZVArtworkSourceDiscogs:
        return !context.discogsKey.isEmpty() && !context.discogsRoot.trimmed().isEmpty();
    case ZVArtworkSourceLastFm:
        return !context.lastFmKey.isEmpty() && !context.lastFmRoot.trimmed().isEmpty();
    case ZVArtworkSourceRetailer:
        return !context.retailerKeyId.isEmpty() && !context.retailerSecret.isEmpty()
               && !context.retailerEndpoint.trimmed().isEmpty();
    default:
        return true;
    }
}

void ZVArtworkSearcher::cancel()
{
    _context.cancelled->store(true);
}

void ZVArtworkSearcher::deliver(const QList<ZVArtworkSearchResultPtr> &results, int source,
                                bool setUp)
{
    auto *delegate = dynamic_cast<ZVArtworkSearcherDelegate *>(_delegate.data());
    if (!delegate)
        return;
    if (!setUp)
        delegate->artworkSearcherSourceIsNotSetUp(this, source);
    delegate->artworkSearcherDidFinishWithResults(this, results, source);
}

bool ZVArtworkSearcher::isFetchableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QImage ZVArtworkSearcher::decodeResultImage(const QByteArray &bytes)
{
    return ZVImageLoader::decodePicture(bytes, kMaxResultImageSide, kMaxResultImagePixels);
}

QString ZVArtworkSearcher::urlForLog(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

std::optional<QByteArray> ZVArtworkSearcher::sendRequest(const QUrl &url,
                                                         const ZVArtworkSearchContext &context,
                                                         bool withSearchHeaders)
{
    if (!isFetchableUrl(url)) {
        logFailure(QStringLiteral("sendRequest"),
                   QStringLiteral("not an http or https URL: %1").arg(urlForLog(url)));
        return std::nullopt;
    }
    zv::HttpRequest request(url);
    request.idleTimeout = context.requestTimeout;
    request.deadline = context.requestTimeout;
    request.maxBodyBytes = kMaxAnswerBytes;
    if (withSearchHeaders) {
        request.headers.set("User-Agent", context.userAgent.toUtf8());
        request.headers.set("Accept-Encoding", "gzip");
        request.headers.set("Referer", context.referer.toUtf8());
    }
    zv::HttpTransferOptions options;
    options.isCancelled = [flag = context.cancelled] { return flag->load(); };
    const zv::HttpResponse response = zv::HttpClient::send(request, options);
    if (response.isFailure()) {
        if (!context.isCancelled())
            logFailure(QStringLiteral("sendRequest"),
                       QStringLiteral("%1 (%2)").arg(response.error.localizedDescription(),
                                                     urlForLog(url)));
        return std::nullopt;
    }
    if (response.statusCode < 200 || response.statusCode > 299) {
        logFailure(
            QStringLiteral("sendRequest"),
            QStringLiteral("HTTP status %1 (%2)").arg(response.statusCode).arg(urlForLog(url)));
        return std::nullopt;
    }
    return response.body;
}

ZVArtworkSearchResultPtr ZVArtworkSearcher::largest(QList<ZVArtworkSearchResultPtr> candidates)
{
    if (candidates.isEmpty())
        return nullptr;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ZVArtworkSearchResultPtr &a, const ZVArtworkSearchResultPtr &b) {
                         return a->compareImageSize(*b) < 0;
                     });
    return candidates.first();
}

// Store
QList<ZVArtworkSearchResultPtr>
ZVArtworkSearcher::searchResultsFromStorePage(const QVariantList &page, const QString &albumTitle)
{
    QList<ZVArtworkSearchResultPtr> results;
    for (const QVariant &value : page) {
        const ZVReleasePtr release = zvObjectFromVariant<ZVRelease>(value);
        if (!release)
            continue;
        const QHash<QString, ZVImagePtr> images = release->images();
        ZVImagePtr image = images.value(ZVImageReleaseRef);
        if (!image || image->imageUrlForSize(1).isEmpty())
            image = images.value(ZVImageDefaultRef);
        if (!image)
            continue;
        const QUrl url = imageUrl(image->imageUrlForSize(1));
        if (url.isEmpty())
            continue;
        auto result = std::make_shared<ZVArtworkSearchResult>(url, QSizeF());
        result->setName(release->name());
        result->setSource(ZVArtworkSourceStore);
        result->setIsExactMatch(!albumTitle.isNull() && release->name() == albumTitle);
        QString artist
            = ZVPerformer::formatPerformers(release->performers(), QStringLiteral("Artist"));
        if (artist.isEmpty())
            artist
                = ZVPerformer::formatPerformers(release->performers(), QStringLiteral("Remixer"));
        result->setArtist(artist);
        results.append(result);
    }
    return results;
}

QList<ZVArtworkSearchResultPtr>
ZVArtworkSearcher::searchTrackmoor(const ZVArtworkSearchContext &context)
{
    StoreSearchDelegate delegate(context.albumTitle);
    auto accessor = std::make_shared<ZVSearchAccessor>(&delegate, false, false);
    accessor->searchFor(context.titleAndArtist());
    // A search that ended without a page (or without a failure) found nothing.
    return delegate.results;
}

// Discogs
QString ZVArtworkSearcher::discogsReleaseIdentifier(const QString &uri)
{
    // Dots alone would name another folder of the service once in the path.
    static const QRegularExpression dots(QStringLiteral("\\A\\.+\\z"));
    const QString piece = uri.trimmed().section(QLatin1Char('/'), -1);
    return dots.match(piece).hasMatch() ? QString() : piece;
}

ZVArtworkSearchResultPtr
ZVArtworkSearcher::searchResultFromDiscogsReleaseElement(const zv::XmlNode &release,
                                                         const QString &albumTitle)
{
    const QString step = QStringLiteral("searchResultFromDiscogsReleaseElement");
    zv::Error error;
    QList<zv::XmlNode> images
        = release.nodesForXPath(QStringLiteral(".//image[@type=\"primary\"]"), &error);
    if (images.isEmpty() && error.isNull())
        images = release.nodesForXPath(QStringLiteral(".//image[@type=\"secondary\"]"), &error);
    if (!error.isNull()) {
        logFailure(step, error.localizedDescription());
        return nullptr;
    }
    QList<ZVArtworkSearchResultPtr> candidates;
    for (const zv::XmlNode &image : images) {
        if (!image.hasAttribute(QStringLiteral("width"))
            || !image.hasAttribute(QStringLiteral("height"))
            || !image.hasAttribute(QStringLiteral("uri")))
            continue;
        const QUrl url = imageUrl(image.attribute(QStringLiteral("uri")));
        if (url.isEmpty())
            continue;
        auto candidate = std::make_shared<ZVArtworkSearchResult>(
            url, sizeFromTexts(image.attribute(QStringLiteral("width")),
                               image.attribute(QStringLiteral("height"))));
        candidate->setSource(ZVArtworkSourceDiscogs);
        candidates.append(candidate);
    }
    ZVArtworkSearchResultPtr result = largest(candidates);
    if (!result)
        return nullptr;
    result->setArtist(firstText(release, QStringLiteral(".//artists/artist"), &error));
    result->setName(firstText(release, QStringLiteral(".//title"), &error));
    if (!error.isNull()) {
        logFailure(step, error.localizedDescription());
        return nullptr;
    }
    result->setIsExactMatch(!albumTitle.isNull() && result->name() == albumTitle);
    return result;
}

QList<ZVArtworkSearchResultPtr>
ZVArtworkSearcher::searchDiscogs(const ZVArtworkSearchContext &context)
{
    const QString step = QStringLiteral("searchDiscogs");
    QList<ZVArtworkSearchResultPtr> results;
    if (context.discogsKey.isEmpty() || context.discogsRoot.trimmed().isEmpty())
        return results;
    const QString key = SignedAwsSearchRequest::escapedArgument(context.discogsKey);
    const QUrl searchUrl = urlBelowRoot(
        context.discogsRoot,
        QStringLiteral("/search?type=releases&q=%1&f=xml&api_key=%2")
            .arg(SignedAwsSearchRequest::escapedArgument(context.titleAndArtist()), key));
    const std::optional<QByteArray> answer = sendRequest(searchUrl, context);
    if (!answer)
        return results;
    zv::Error error;
    const zv::XmlDocument document = zv::XmlDocument::fromData(*answer, &error);
    if (document.isNull()) {
        logFailure(step, error.localizedDescription());
        return results;
    }
    const QList<zv::XmlNode> uris = document.nodesForXPath(QStringLiteral(".//uri"), &error);
    if (!error.isNull()) {
        logFailure(step, error.localizedDescription());
        return results;
    }
    for (qsizetype n = 0; n < uris.size() && n < kDiscogsReleaseLimit; ++n) {
        if (context.isCancelled())
            return {};
        const QString identifier = discogsReleaseIdentifier(uris.at(n).stringValue());
        if (identifier.isEmpty())
            continue;
        const QUrl releaseUrl
            = urlBelowRoot(context.discogsRoot,
                           QStringLiteral("/release/%1?f=xml&api_key=%2")
                               .arg(SignedAwsSearchRequest::escapedArgument(identifier), key));
        const std::optional<QByteArray> release = sendRequest(releaseUrl, context);
        if (!release)
            continue;
        const zv::XmlDocument releaseDocument = zv::XmlDocument::fromData(*release, &error);
        if (releaseDocument.isNull()) {
            logFailure(step, error.localizedDescription());
            return results;
        }
        if (ZVArtworkSearchResultPtr result = searchResultFromDiscogsReleaseElement(
                releaseDocument.rootElement(), context.albumTitle))
            results.append(result);
    }
    return results;
}

// Last.fm
QList<ZVArtworkSearchResultPtr>
ZVArtworkSearcher::searchResultsFromLastFMDocument(const zv::XmlDocument &document,
                                                   const QString &albumTitle)
{
    QList<ZVArtworkSearchResultPtr> results;
    zv::Error error;
    const QList<zv::XmlNode> albums = document.nodesForXPath(QStringLiteral(".//album"), &error);
    if (!error.isNull()) {
        logFailure(QStringLiteral("searchLastFM"), error.localizedDescription());
        return results;
    }
    for (const zv::XmlNode &album : albums) {
        QString name = QLatin1String("");
        QString artist = QLatin1String("");
        QHash<QString, QString> images;
        for (const zv::XmlNode &child : album.childElements()) {
            const QString tag = child.localName();
            if (tag == QLatin1String("name"))
                name = child.stringValue().trimmed();
            else if (tag == QLatin1String("artist"))
                artist = child.stringValue().trimmed();
            else if (tag == QLatin1String("image"))
                images.insert(child.attribute(QStringLiteral("size")),
                              child.stringValue().trimmed());
        }
        QUrl url;
        for (const char *size : {"extralarge", "large", "medium"}) {
            // An empty image text is no URL: the next size is tried.
            url = imageUrl(images.value(QLatin1String(size)));
            if (!url.isEmpty())
                break;
        }
        if (url.isEmpty())
            continue;
        auto result = std::make_shared<ZVArtworkSearchResult>(url, QSizeF());
        result->setName(name);
        result->setArtist(artist);
        result->setSource(ZVArtworkSourceLastFm);
        result->setIsExactMatch(!albumTitle.isNull() && name == albumTitle);
        results.append(result);
    }
    return results;
}

QList<ZVArtworkSearchResultPtr>
ZVArtworkSearcher::searchLastFM(const ZVArtworkSearchContext &context)
{
    if (context.lastFmKey.isEmpty() || context.lastFmRoot.trimmed().isEmpty())
        return {};
    const QUrl url = urlBelowRoot(
        context.lastFmRoot, QStringLiteral("/2.0/?method=album.search&album=%1&limit=10&api_key=%2")
                                .arg(SignedAwsSearchRequest::escapedArgument(context.title),
                                     SignedAwsSearchRequest::escapedArgument(context.lastFmKey)));
    const std::optional<QByteArray> answer = sendRequest(url, context);
    if (!answer)
        return {};
    zv::Error error;
    const zv::XmlDocument document = zv::XmlDocument::fromData(*answer, &error);
    if (document.isNull()) {
        logFailure(QStringLiteral("searchLastFM"), error.localizedDescription());
        return {};
    }
    return searchResultsFromLastFMDocument(document, context.albumTitle);
}

// The retailer
ZVArtworkSearchResultPtr ZVArtworkSearcher::searchResultFromRetailerItem(const zv::XmlNode &item,
                                                                         const QString &albumTitle)
{
    zv::Error error;
    const QList<zv::XmlNode> images
        = item.nodesForXPath(QStringLiteral(".//*[local-name()='LargeImage']"), &error);
    QList<ZVArtworkSearchResultPtr> candidates;
    for (const zv::XmlNode &image : images) {
        QString width, height, urlText;
        for (const zv::XmlNode &child : image.childElements()) {
            const QString tag = child.localName();
            if (tag == QLatin1String("Width"))
                width = child.stringValue();
            else if (tag == QLatin1String("Height"))
                height = child.stringValue();
            else if (tag == QLatin1String("URL"))
                urlText = child.stringValue();
        }
        const QUrl url = imageUrl(urlText);
        if (url.isEmpty())
            continue;
        auto candidate = std::make_shared<ZVArtworkSearchResult>(url, sizeFromTexts(width, height));
        candidate->setSource(ZVArtworkSourceRetailer);
        candidates.append(candidate);
    }
    ZVArtworkSearchResultPtr result = largest(candidates);
    if (!result)
        return nullptr;
    result->setArtist(firstText(
        item, QStringLiteral(".//*[local-name()='ItemAttributes']/*[local-name()='Artist']"),
        &error));
    result->setName(firstText(
        item, QStringLiteral(".//*[local-name()='ItemAttributes']/*[local-name()='Title']"),
        &error));
    if (!error.isNull()) {
        logFailure(QStringLiteral("searchResultFromRetailerItem"), error.localizedDescription());
        return nullptr;
    }
    result->setIsExactMatch(!albumTitle.isNull() && result->name() == albumTitle);
    return result;
}

QList<ZVArtworkSearchResultPtr>
ZVArtworkSearcher::searchRetailer(const ZVArtworkSearchContext &context)
{
    const QString step = QStringLiteral("searchRetailer");
    if (context.retailerKeyId.isEmpty() || context.retailerSecret.isEmpty())
        return {};
    const QUrl endpoint(trimmedRoot(context.retailerEndpoint), QUrl::StrictMode);
    if (!isFetchableUrl(endpoint)) {
        logFailure(step, QStringLiteral("not an http or https endpoint"));
        return {};
    }
    SignedAwsSearchRequest signer(context.retailerKeyId, context.retailerSecret);
    signer.setEndpoint(endpoint);
    signer.setAssociateTag(context.associateTag);
    const QUrl url
        = QUrl::fromEncoded(signer
                                .searchUrlForParameterDictionary(
                                    {{QStringLiteral("Operation"), QStringLiteral("ItemSearch")},
                                     {QStringLiteral("SearchIndex"), QStringLiteral("Music")},
                                     {QStringLiteral("ResponseGroup"), QStringLiteral("Medium")},
                                     {QStringLiteral("Keywords"), context.title}})
                                .toLatin1(),
                            QUrl::StrictMode);
    const std::optional<QByteArray> answer = sendRequest(url, context, false);
    if (!answer)
        return {};
    zv::Error error;
    const zv::XmlDocument document = zv::XmlDocument::fromData(*answer, &error);
    if (document.isNull()) {
        logFailure(step, error.localizedDescription());
        return {};
    }
    const QList<zv::XmlNode> items
        = document.nodesForXPath(QStringLiteral(".//*[local-name()='Item']"), &error);
    if (!error.isNull()) {
        logFailure(step, error.localizedDescription());
        return {};
    }
    QList<ZVArtworkSearchResultPtr> results;
    for (const zv::XmlNode &item : items) {
        if (ZVArtworkSearchResultPtr result
            = searchResultFromRetailerItem(item, context.albumTitle))
            results.append(result);
    }
    return results;
}
