/*
 * Finds album covers in two stages: one search request yields release uris, and each usable uri
 * leads to a second request for that release's own XML document. search() builds both kinds of URL
 * below the configured root, and searchResultFromDiscogsReleaseElement() reduces a release to one
 * image with its artist and title. Results keep the order of the hits. A release that cannot be
 * fetched costs only its own hit, while one that cannot be parsed ends the search with the results
 * gathered so far.
 */
#include "ZVDiscogsArtworkProvider.h"

#include "SignedAwsSearchRequest.h"
#include "ZVArtworkSearcher.h"

#include "foundation/XmlDocument.h"

#include <QRegularExpression>

namespace {

// Bounds the follow-up requests to 10 for one search. Hits that are skipped for want of an
// identifier count toward the limit too.
constexpr int kDiscogsReleaseLimit = 10;

} // namespace

ZVDiscogsArtworkProvider::ZVDiscogsArtworkProvider()
    : ZVArtworkProvider(ZVArtworkSourceDiscogs, QStringLiteral("Discogs"))
{}

bool ZVDiscogsArtworkProvider::isSetUp(const ZVArtworkSearchContext &context) const
{
    return !context.discogsKey.isEmpty() && !context.discogsRoot.trimmed().isEmpty();
}

QString ZVDiscogsArtworkProvider::discogsReleaseIdentifier(const QString &uri)
{
    // Dots alone would name another folder of the service once in the path.
    static const QRegularExpression dots(QStringLiteral("\\A\\.+\\z"));
    // Section -1 is the text after the last slash: "/release/249504" gives "249504", text without
    // a slash stays whole, and a trailing slash gives an empty piece, which search() skips.
    const QString piece = uri.trimmed().section(QLatin1Char('/'), -1);
    return dots.match(piece).hasMatch() ? QString() : piece;
}

ZVArtworkSearchResultPtr
ZVDiscogsArtworkProvider::searchResultFromDiscogsReleaseElement(const zv::XmlNode &release,
                                                                const QString &albumTitle)
{
    const QString step = QStringLiteral("searchResultFromDiscogsReleaseElement");
    zv::Error error;
    QList<zv::XmlNode> images
        = release.nodesForXPath(QStringLiteral(".//image[@type=\"primary\"]"), &error);
    // Secondary images are tried only when the primary query succeeded and matched nothing.
    // Primary images that are matched but turn out incomplete below do not bring the secondary
    // ones in.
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
    ZVArtworkSearchResultPtr result = ZVArtworkSearcher::largest(candidates);
    if (!result)
        return nullptr;
    result->setArtist(firstText(release, QStringLiteral(".//artists/artist"), &error));
    result->setName(firstText(release, QStringLiteral(".//title"), &error));
    if (!error.isNull()) {
        logFailure(step, error.localizedDescription());
        return nullptr;
    }
    // A null album title means there is nothing to compare with. Otherwise the whole name must
    // agree, case included, so "Blue" is no exact match for "Blue (Deluxe)".
    result->setIsExactMatch(!albumTitle.isNull() && result->name() == albumTitle);
    return result;
}

QList<ZVArtworkSearchResultPtr>
ZVDiscogsArtworkProvider::search(const ZVArtworkSearchContext &context) const
{
    const QString step = QStringLiteral("searchDiscogs");
    QList<ZVArtworkSearchResultPtr> results;
    if (!isSetUp(context))
        return results;
    const QString key = SignedAwsSearchRequest::escapedArgument(context.discogsKey);
    // The two-argument arg() fills both markers in one pass. With chained calls an escape in the
    // title such as "%2C" would be taken for marker %2 and replaced by the key.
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
        // Cancelling discards what was collected, unlike the failure exits below, which return it.
        if (context.isCancelled())
            return {};
        const QString identifier = discogsReleaseIdentifier(uris.at(n).stringValue());
        if (identifier.isEmpty())
            continue;
        // The identifier is text from the service's answer, so it is escaped before it becomes a
        // path segment. The key was already escaped above and must not be escaped twice.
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
