/*
 * Turns each public call into a catalogue URL and passes it to request(), which stores it in the
 * context with the name of a response handler and then starts the operation. The answer is read by
 * the handler registered under that name: one for track lists, one for a single track and one for
 * ranked lists. All of them end in handleResult(). A new kind of request needs its handler
 * registered in the constructor before it is used.
 */
#include "ZVTrackAccessor.h"

#include "ZVAccessorSupport.h"
#include "ZVErrors.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVTrack.h"

using namespace ZVAccessorSupport;

namespace {
// These names link a request to its handler, so the constructor and the request methods must use
// the same constants.
constexpr QLatin1StringView kHandleTracks{"handleTracksResponse"};
constexpr QLatin1StringView kHandleTrack{"handleTrackResponse"};
constexpr QLatin1StringView kHandleTopDownloads{"handleTopDownloadsResponse"};

QString api()
{
    // Looked up for each request, so a changed setting takes effect with the next call.
    return setting(QStringLiteral("apiUrl"));
}

template<class T>
QString idText(const std::shared_ptr<T> &object)
{
    // A missing object is sent as id 0 and does not stop the request. Identifiers go out unsigned,
    // so -1 would be written as 18446744073709551615.
    return QString::number(object ? quint64(object->identifier()) : 0);
}

QString withReleaseDates(const QString &url, const QDateTime &from, const QDateTime &to)
{
    // A default-constructed QDateTime is invalid and so serves as "no date".
    return from.isValid() && to.isValid() ? ZVAccessor::appendReleaseDatesToURL(url, from, to)
                                          : url;
}

int trackIntAttribute(const zv::XmlNode &element, const QString &name, const QString &alternative)
{
    // The alternative is used only when the first attribute is absent, not when it is malformed:
    // pageNumber="x" with page="3" gives 0. Callers treat values below 1 as missing.
    const QString text
        = element.hasAttribute(name) ? element.attribute(name) : element.attribute(alternative);
    return text.toInt();
}
} // namespace

ZVTrackAccessor::ZVTrackAccessor(ZVAccessorDelegate *delegate, bool async, bool postOnMainThread)
    : ZVAccessor(delegate, async, postOnMainThread)
{
    // The handlers capture this object, so they are bound to one accessor. newInstance() goes
    // through this constructor, which gives the new accessor handlers of its own.
    registerHandler(kHandleTracks, [this] { handleTracksResponse(); });
    registerHandler(kHandleTrack, [this] { handleTrackResponse(); });
    registerHandler(kHandleTopDownloads, [this] { handleTopDownloadsResponse(); });
}

std::shared_ptr<ZVAccessor> ZVTrackAccessor::newInstance(ZVAccessorDelegate *delegate, bool async,
                                                         bool postOnMainThread) const
{
    return std::make_shared<ZVTrackAccessor>(delegate, async, postOnMainThread);
}

QString ZVTrackAccessor::perPage() const
{
    return QString::number(resultsPerPage());
}

void ZVTrackAccessor::request(const QString &url, const QString &handler, const QString &operation,
                              int errorCode)
{
    // The context must be filled before the operation starts, because it carries the handler and
    // the error code the answer will need.
    setRequestInContext(createRequestForURL(url, false), handler, operation, errorCode);
    startOperation();
}

void ZVTrackAccessor::similarTracksToTrack(const ZVTrackPtr &track)
{
    request(QStringLiteral("%1/catalog/tracks/similar?id=%2&perPage=%3")
                .arg(api(), idText(track), perPage()),
            kHandleTracks, QStringLiteral("similarTracksToTrack"), ZVErrorCode::SimilarTracks);
}

void ZVTrackAccessor::trackDetailsWithIdentifier(qint64 identifier)
{
    request(
        QStringLiteral("%1/catalog/tracks?id=%2").arg(api(), QString::number(quint64(identifier))),
        kHandleTrack, QStringLiteral("trackDetailsWithIdentifier"),
        ZVErrorCode::TrackDetailsWithIdentifier);
}

void ZVTrackAccessor::newTracksForGenre(const ZVGenrePtr &genre, const QDateTime &from,
                                        const QDateTime &to)
{
    const QString url
        = QStringLiteral("%1/catalog/tracks?genreId=%2&perPage=%3&page=1&sortBy=publishDate DESC")
              .arg(api(), idText(genre), perPage());
    // The operation name differs from the method name here, so code that compares operation names
    // must use "newTracksForGenreFrom".
    request(withReleaseDates(url, from, to), kHandleTracks, QStringLiteral("newTracksForGenreFrom"),
            ZVErrorCode::NewTracksForGenre);
}

void ZVTrackAccessor::newTracksFrom(const QDateTime &from, const QDateTime &to)
{
    const QString url
        = QStringLiteral("%1/catalog/tracks?perPage=%2&page=1&sortBy=publishDate DESC")
              .arg(api(), perPage());
    request(withReleaseDates(url, from, to), kHandleTracks, QStringLiteral("newTracksFrom"),
            ZVErrorCode::NewTracksFromTo);
}

void ZVTrackAccessor::tracksForLabel(const ZVLabelPtr &label)
{
    // The second sort key keeps the tracks of one release together when several releases share a
    // publish date.
    request(QStringLiteral("%1/catalog/tracks?perPage=%2&page=1&sortBy=publishDate DESC,releaseId "
                           "DESC&labelId=%3")
                .arg(api(), perPage(), idText(label)),
            kHandleTracks, QStringLiteral("tracksForLabel"), ZVErrorCode::TracksForLabel);
}

void ZVTrackAccessor::tracksForPerformer(const ZVPerformerPtr &performer)
{
    request(QStringLiteral("%1/catalog/tracks?perPage=%2&page=1&sortBy=publishDate DESC,releaseId "
                           "DESC&performerId=%3")
                .arg(api(), perPage(), idText(performer)),
            kHandleTracks, QStringLiteral("tracksForPerformer"), ZVErrorCode::TracksForPerformer);
}

void ZVTrackAccessor::topDownloads()
{
    request(QStringLiteral("%1/catalog/most-popular?format=xml&v=1.0&page=1&perPage=%2")
                .arg(api(), perPage()),
            kHandleTopDownloads, QStringLiteral("topDownloads"), ZVErrorCode::TopDownloads);
}

void ZVTrackAccessor::topDownloadsForGenre(const ZVGenrePtr &genre)
{
    // Unlike in the track lists, the genre is part of the path here, so a null genre asks for
    // ".../genre/id/0".
    request(QStringLiteral("%1/catalog/most-popular/genre/id/%2?format=xml&v=1.0&page=1&perPage=%3")
                .arg(api(), idText(genre), perPage()),
            kHandleTopDownloads, QStringLiteral("topDownloadsForGenre"), ZVErrorCode::TopDownloads);
}

void ZVTrackAccessor::classicTopDownloads()
{
    // Differs from topDownloads() only in the status parameter. Handler and error code are shared,
    // so the operation name is what tells the two apart.
    request(QStringLiteral("%1/catalog/most-popular?format=xml&v=1.0&page=1&perPage=%2&status=5")
                .arg(api(), perPage()),
            kHandleTopDownloads, QStringLiteral("classicDownloads"), ZVErrorCode::TopDownloads);
}

void ZVTrackAccessor::classicTopDownloadsForGenre(const ZVGenrePtr &genre)
{
    request(QStringLiteral(
                "%1/catalog/most-popular/genre/id/%2?format=xml&v=1.0&page=1&perPage=%3&status=5")
                .arg(api(), idText(genre), perPage()),
            kHandleTopDownloads, QStringLiteral("classicTopDownloadsForGenre"),
            ZVErrorCode::TopDownloads);
}

void ZVTrackAccessor::handleTracksResponse()
{
    const QList<zv::XmlNode> nodes
        = nodesNamed(resultElement(), QStringLiteral("document/*"), QStringLiteral("track"),
                     className(), kHandleTracks);
    // Delivered even when no track was found, so an empty list is a normal result.
    handleResult(objectList<ZVTrack>(nodes, useCache(), true));
}

void ZVTrackAccessor::handleTrackResponse()
{
    const QList<zv::XmlNode> nodes = nodesNamed(resultElement(), QStringLiteral("document/*"),
                                                QStringLiteral("track"), className(), kHandleTrack);
    // Must come before first(), which may not be called on an empty list.
    if (nodes.isEmpty()) {
        handleResult(QVariant());
        return;
    }
    // Only the first track counts, and further ones in the answer are ignored.
    handleResult(zvObjectVariant(objectFor<ZVTrack>(nodes.first(), useCache(), true)));
}

void ZVTrackAccessor::handleTopDownloadsResponse()
{
    const zv::XmlNode result = resultElement();
    // Positions go on across pages: page 2 of 25 starts at 26.
    int page = trackIntAttribute(result, QStringLiteral("pageNumber"), QStringLiteral("page"));
    // The page is taken from the answer if it states one, then from the accessor, and is at least
    // 1, which keeps the offset from going negative for a positive page size.
    if (page < 1)
        page = qMax(1, currentPage());
    // This local hides the perPage() method for the rest of the function, so the fallback below
    // goes to resultsPerPage().
    int perPage
        = trackIntAttribute(result, QStringLiteral("resultsPerPage"), QStringLiteral("perPage"));
    if (perPage < 1)
        perPage = resultsPerPage();
    const int offset = (page - 1) * perPage;

    QVariantList tracks;
    int position = 0;
    // A null result runs the loop zero times and still delivers an empty list.
    for (const zv::XmlNode &child :
         result.isNull() ? QList<zv::XmlNode>() : result.childElements()) {
        // Counted before the name is checked, so other elements use up a position too: on page 1,
        // a track, another element and a track are numbered 1 and 3.
        ++position;
        if (child.name() != QLatin1String("track"))
            continue;
        // Always a new object: a position must not leak into other lists through the cache.
        ZVTrackPtr track = ZVCacheable::create<ZVTrack>(child, useCache());
        // Has to follow create(), because reading the element may already have set a number from
        // its "trackNumber" child, and the list position replaces it.
        track->setTrackNumber(offset + position);
        tracks.append(zvObjectVariant(track));
    }
    handleResult(tracks);
}
