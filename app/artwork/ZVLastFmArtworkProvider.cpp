/*
 * Makes a single album search request and turns each album element of the XML answer into at most
 * one artwork result. search() builds the URL, fetches and parses the answer, and leaves the
 * reading to searchResultsFromLastFMDocument(), which needs nothing but a parsed document and the
 * album title. No pixel dimensions are read, so the results carry a default QSizeF, which Qt
 * treats as invalid.
 */
#include "ZVLastFmArtworkProvider.h"

#include "SignedAwsSearchRequest.h"

ZVLastFmArtworkProvider::ZVLastFmArtworkProvider()
    : ZVArtworkProvider(ZVArtworkSourceLastFm, QStringLiteral("LastFM"))
{}

bool ZVLastFmArtworkProvider::isSetUp(const ZVArtworkSearchContext &context) const
{
    return !context.lastFmKey.isEmpty() && !context.lastFmRoot.trimmed().isEmpty();
}

QList<ZVArtworkSearchResultPtr>
ZVLastFmArtworkProvider::searchResultsFromLastFMDocument(const zv::XmlDocument &document,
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
        // Image text by its size attribute. When a size occurs twice in an album, the later
        // element replaces the earlier one.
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
        // Goes from the largest size down and stops at the first usable address. If every size
        // fails, url holds the last empty attempt and the album is skipped.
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
        // The name was trimmed above, while the album title is compared as given. A mismatch only
        // clears the mark; the album stays in the results.
        result->setIsExactMatch(!albumTitle.isNull() && name == albumTitle);
        results.append(result);
    }
    return results;
}

QList<ZVArtworkSearchResultPtr>
ZVLastFmArtworkProvider::search(const ZVArtworkSearchContext &context) const
{
    if (!isSetUp(context))
        return {};
    // Only the title is sent, without the artist. Both values go into one arg() call so that
    // percent escapes in the title are not mistaken for markers.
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
