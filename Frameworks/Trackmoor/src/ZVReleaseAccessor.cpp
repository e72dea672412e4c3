/*
 * Asks the store for release lists and single releases and turns the XML answers into ZVRelease
 * objects. Each public call builds a URL and passes it to request() with a handler name, an
 * operation name and an error code, which go into the context before the operation starts. The
 * constructor ties the handler names to the methods that read the answers. Those methods find the
 * "release" elements, build the objects and pass them to handleResult().
 */
#include "ZVReleaseAccessor.h"

#include "ZVAccessorSupport.h"
#include "ZVErrors.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"

using namespace ZVAccessorSupport;

namespace {
// The constructor and the requests share these names. A request that names a handler the
// constructor has not registered would have no method to read its answer.
constexpr QLatin1StringView kHandleReleases{"handleReleasesResponse"};
constexpr QLatin1StringView kHandleReleasesForPerformer{"handleReleasesForPerformerResponse"};
constexpr QLatin1StringView kHandleReleaseDetail{"handleReleaseDetailResponse"};

QString releaseApi()
{
    return setting(QStringLiteral("apiUrl"));
}

QString releasesWithReleaseDates(const QString &url, const QDateTime &from, const QDateTime &to)
{
    // The dates are appended with a leading "&", so url must already have a query part. With just
    // one valid date the URL stays as it was.
    return from.isValid() && to.isValid() ? ZVAccessor::appendReleaseDatesToURL(url, from, to)
                                          : url;
}

QString detailURL(quint64 identifier)
{
    return QStringLiteral("%1/catalog/releases/detail/id/%2?locale=en_US&format=xml")
        .arg(releaseApi(), QString::number(identifier));
}
} // namespace

ZVReleaseAccessor::ZVReleaseAccessor(ZVAccessorDelegate *delegate, bool async,
                                     bool postOnMainThread)
    : ZVAccessor(delegate, async, postOnMainThread)
{
    // Each handler captures this, so it works on the accessor that registered it. newInstance()
    // runs this constructor again and so gives the new accessor handlers of its own.
    registerHandler(kHandleReleases, [this] { handleReleasesResponse(); });
    registerHandler(kHandleReleasesForPerformer, [this] { handleReleasesForPerformerResponse(); });
    registerHandler(kHandleReleaseDetail, [this] { handleReleaseDetailResponse(); });
}

std::shared_ptr<ZVAccessor> ZVReleaseAccessor::newInstance(ZVAccessorDelegate *delegate, bool async,
                                                           bool postOnMainThread) const
{
    return std::make_shared<ZVReleaseAccessor>(delegate, async, postOnMainThread);
}

void ZVReleaseAccessor::request(const QString &url, const QString &handler,
                                const QString &operation, int errorCode)
{
    // The context has to be complete before startOperation(), since the handler and the error code
    // are taken from it. The URL is passed on unescaped: the sort orders below hold plain blanks,
    // as in "publishDate DESC".
    setRequestInContext(createRequestForURL(url, false), handler, operation, errorCode);
    startOperation();
}

void ZVReleaseAccessor::featuredReleases()
{
    request(QStringLiteral("%1/catalog/featured/releases?perPage=%2&page=1")
                .arg(releaseApi(), QString::number(resultsPerPage())),
            kHandleReleases, QStringLiteral("featuredReleases"), ZVErrorCode::FeaturedReleases);
}

void ZVReleaseAccessor::featuredReleasesForGenre(const ZVGenrePtr &genre)
{
    request(QStringLiteral("%1/catalog/featured/releases?perPage=%2&page=1&genreId=%3")
                .arg(releaseApi(), QString::number(resultsPerPage()), identifierText(genre)),
            kHandleReleases, QStringLiteral("featuredReleasesForGenre"),
            ZVErrorCode::FeaturedReleasesForGenre);
}

void ZVReleaseAccessor::releasesForLabel(const ZVLabelPtr &label)
{
    // The second sort key settles ties: of two releases published on the same date, the one with
    // the higher releaseId comes first.
    request(QStringLiteral("%1/catalog/releases?perPage=%2&page=1&sortBy=publishDate "
                           "DESC,releaseId DESC&labelId=%3")
                .arg(releaseApi(), QString::number(resultsPerPage()), identifierText(label)),
            kHandleReleases, QStringLiteral("releasesForLabel"), ZVErrorCode::ReleasesForLabel);
}

void ZVReleaseAccessor::releasesForPerformer(const ZVPerformerPtr &performer)
{
    // This list comes from the "dataUrl" base instead of "apiUrl", with parameter names of its own
    // and a currency, and its answer is read by a separate handler.
    request(QStringLiteral("%1/en-US/xml/content/release/catalog?performerId=%2&orderBy="
                           "releasePublishDate DESC&currencyId=%3&resultsPerPage=%4")
                .arg(setting(QStringLiteral("dataUrl")), identifierText(performer),
                     setting(QStringLiteral("currencyId")), QString::number(resultsPerPage())),
            kHandleReleasesForPerformer, QStringLiteral("releasesForPerformer"),
            ZVErrorCode::ReleasesForPerformer);
}

void ZVReleaseAccessor::releaseDetails(const ZVReleasePtr &release)
{
    // A null release is not dereferenced: the request goes out with id 0, and its outcome arrives
    // in the same way as for any other id.
    request(detailURL(release ? quint64(release->identifier()) : 0), kHandleReleaseDetail,
            QStringLiteral("releaseDetail"), ZVErrorCode::ReleaseDetails);
}

void ZVReleaseAccessor::releaseDetailsWithIdentifier(qint64 identifier)
{
    request(detailURL(quint64(identifier)), kHandleReleaseDetail,
            QStringLiteral("releaseDetailsWithIdentifier"),
            ZVErrorCode::ReleaseDetailsWithIdentifier);
}

void ZVReleaseAccessor::newReleases()
{
    // The status facet is what limits this list to new releases. The variants that take dates
    // leave it out and rely on the date range instead.
    request(QStringLiteral("%1/catalog/releases?facets=currentStatus:New "
                           "Release&perPage=%2&page=1&sortBy=publishDate DESC")
                .arg(releaseApi(), QString::number(resultsPerPage())),
            kHandleReleases, QStringLiteral("newReleases"), ZVErrorCode::NewReleases);
}

void ZVReleaseAccessor::newReleasesForGenre(const ZVGenrePtr &genre)
{
    request(QStringLiteral("%1/catalog/releases?facets=currentStatus:New "
                           "Release&genreId=%2&perPage=%3&page=1&sortBy=publishDate DESC")
                .arg(releaseApi(), identifierText(genre), QString::number(resultsPerPage())),
            kHandleReleases, QStringLiteral("newReleasesForGenre"),
            ZVErrorCode::NewReleasesForGenre);
}

void ZVReleaseAccessor::newReleasesFrom(const QDateTime &from, const QDateTime &to)
{
    // Without two valid dates this URL is sent as it stands and asks for the first page of all
    // releases, the latest publish date first.
    const QString url
        = QStringLiteral("%1/catalog/releases?perPage=%2&page=1&sortBy=publishDate DESC")
              .arg(releaseApi(), QString::number(resultsPerPage()));
    request(releasesWithReleaseDates(url, from, to), kHandleReleases,
            QStringLiteral("newReleasesFrom"), ZVErrorCode::NewReleasesFromTo);
}

void ZVReleaseAccessor::newReleasesForGenre(const ZVGenrePtr &genre, const QDateTime &from,
                                            const QDateTime &to)
{
    // The genre stays in the query whether or not the dates are added, so missing dates widen the
    // list to the whole genre and no further.
    const QString url
        = QStringLiteral("%1/catalog/releases?genreId=%2&perPage=%3&page=1&sortBy=publishDate DESC")
              .arg(releaseApi(), identifierText(genre), QString::number(resultsPerPage()));
    request(releasesWithReleaseDates(url, from, to), kHandleReleases,
            QStringLiteral("newReleasesForGenreFrom"), ZVErrorCode::NewReleasesForGenre);
}

void ZVReleaseAccessor::handleReleasesResponse()
{
    // The path ".//release" finds releases at any depth below the result element, so the featured,
    // label and new-release answers can share this handler.
    const QList<zv::XmlNode> nodes
        = nodesNamed(resultElement(), QStringLiteral(".//release"), QStringLiteral("release"),
                     className(), kHandleReleases);
    // There is no failure branch here: an answer without releases is passed on as the list built
    // from no nodes, whereas the detail handler raises an error.
    handleResult(objectList<ZVRelease>(nodes, useCache(), true));
}

void ZVReleaseAccessor::handleReleasesForPerformerResponse()
{
    // Only direct children of the result element are taken, so a "release" nested deeper is not
    // listed.
    handleResult(objectList<ZVRelease>(children(resultElement(), QStringLiteral("release")),
                                       useCache(), true));
}

void ZVReleaseAccessor::handleReleaseDetailResponse()
{
    const QList<zv::XmlNode> elements = children(resultElement(), QStringLiteral("release"));
    if (elements.isEmpty()) {
        // No caller waits for ever: an answer without the release is a failure.
        raiseError(zv::Error::withDescription(ZVErrorDomain, context().errorCode(), kNoResultText));
        cancel();
        return;
    }
    // handleResult() runs once for each element, so an answer with two releases delivers two
    // results rather than a list.
    for (const zv::XmlNode &element : elements)
        handleResult(zvObjectVariant(objectFor<ZVRelease>(element, useCache(), true)));
}
