/*
 * Turns a search text into a catalogue request and the XML answer into a list of typed objects.
 * The public searches differ only in URL template, operation name and error code, and all go
 * through search(), which fills the context and starts the operation. The answer comes back to
 * handleSearchResponse() by the handler name stored with the request. The count of processed
 * results decides when a page is cut short and when the accessor cancels itself.
 */
#include "ZVSearchAccessor.h"

#include "ZVAccessorSupport.h"
#include "ZVChart.h"
#include "ZVErrors.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVRequestBuilder.h"
#include "ZVTrack.h"

using namespace ZVAccessorSupport;

namespace {
constexpr QLatin1StringView kHandleSearch{"handleSearchResponse"};
// %1 takes the API root and %2 the page size. The blank in "score DESC" is raw, so the template
// must pass through URL escaping before use.
constexpr QLatin1StringView kSearchAll{
    "%1/catalog/search/?sortBy=score DESC&v=2.0&page=1&perPage=%2"};
} // namespace

ZVSearchAccessor::ZVSearchAccessor(ZVAccessorDelegate *delegate, bool async, bool postOnMainThread)
    : ZVAccessor(delegate, async, postOnMainThread)
{
    // The name must be the one search() puts in the context. The lambda holds this, so it serves
    // this instance only.
    registerHandler(kHandleSearch, [this] { handleSearchResponse(); });
}

std::shared_ptr<ZVAccessor> ZVSearchAccessor::newInstance(ZVAccessorDelegate *delegate, bool async,
                                                          bool postOnMainThread) const
{
    // Building through the constructor gives the new accessor a handler bound to itself.
    return std::make_shared<ZVSearchAccessor>(delegate, async, postOnMainThread);
}

zv::HttpRequest ZVSearchAccessor::createRequestForURL(const QString &url, bool setCookies) const
{
    return ZVRequestBuilder::searchRequestForURL(url, setCookies, userAgent());
}

void ZVSearchAccessor::search(const QString &templateText, const QString &text,
                              const QString &operation, int errorCode)
{
    // Both values go in with one arg() call, so a "%2" inside the API root would not be replaced.
    const QString url
        = templateText.arg(setting(QStringLiteral("apiUrl")), QString::number(resultsPerPage()));
    // The text is escaped on its own and joined after the template is filled: a "%1" typed by the
    // user is no placeholder, and the URL escaping does not run over it a second time.
    const QString escaped = ZVRequestBuilder::stringByAddingURLEscapes(url)
                            + QStringLiteral("&query=") + stringByEscapingURLArgument(text);
    // The context must hold the request, handler name and error code before the operation starts.
    setRequestInContext(createRequestForURL(escaped, false), kHandleSearch, operation, errorCode);
    startOperation();
}

void ZVSearchAccessor::searchFor(const QString &text)
{
    search(kSearchAll, text, QStringLiteral("searchFor"), ZVErrorCode::TracksForPerformer);
}

void ZVSearchAccessor::searchForArtistsMatching(const QString &text)
{
    search(kSearchAll + QStringLiteral("&facets=fieldType:performer"), text,
           QStringLiteral("searchForArtistsMatching"), ZVErrorCode::TracksForPerformer);
}

void ZVSearchAccessor::searchForLabelsMatching(const QString &text)
{
    search(kSearchAll + QStringLiteral("&facets=fieldType:label"), text,
           QStringLiteral("searchForLabelsMatching"), ZVErrorCode::TopDownloads);
}

void ZVSearchAccessor::searchForTracksMatching(const QString &text)
{
    search(QStringLiteral("%1/catalog/search/?v=2.0&page=1&perPage=%2&facets=fieldType:track"),
           text, QStringLiteral("searchForTracksMatching"), ZVErrorCode::SearchForTracks);
}

void ZVSearchAccessor::searchForReleasesMatching(const QString &text)
{
    search(QStringLiteral("%1/catalog/search/?v=2.0&page=1&perPage=%2&facets=fieldType:release"),
           text, QStringLiteral("searchForReleasesMatching"), ZVErrorCode::SearchForReleases);
}

void ZVSearchAccessor::searchForChartsMatching(const QString &text)
{
    search(QStringLiteral("%1/catalog/search/?v=2.0&page=1&perPage=%2&facets=fieldType:chart"),
           text, QStringLiteral("searchForChartsMatching"), ZVErrorCode::TopDownloads);
}

void ZVSearchAccessor::handleSearchResponse()
{
    QVariantList objects;
    const zv::XmlNode result = resultElement();
    zv::Error error;
    // A null result gives an empty list, which is still delivered below.
    const QList<zv::XmlNode> nodes
        = result.isNull() ? QList<zv::XmlNode>()
                          : result.nodesForXPath(QStringLiteral("document/*"), &error);
    if (!error.isNull())
        ZV_LOG_CLASS(lcTrackmoor, className(), kHandleSearch, error.localizedDescription());
    const bool cached = useCache();
    for (const zv::XmlNode &node : nodes) {
        // Tested before each node: with a limit of 3 and 5 matching nodes, three are added and the
        // fourth turn leaves the loop.
        if (resultLimitReached())
            break;
        if (!node.isElement())
            continue;
        QVariant object;
        if (node.isNamed("release"))
            object = zvObjectVariant(objectFor<ZVRelease>(node, cached, true));
        else if (node.isNamed("performer"))
            object = zvObjectVariant(objectFor<ZVPerformer>(node, cached, true));
        else if (node.isNamed("label"))
            object = zvObjectVariant(objectFor<ZVLabel>(node, cached, true));
        else if (node.isNamed("track"))
            object = zvObjectVariant(objectFor<ZVTrack>(node, cached, true));
        else if (node.isNamed("chart"))
            object = zvObjectVariant(objectFor<ZVChart>(node, cached, true));
        else
            continue;
        objects.append(object);
        setResultsProcessed(resultsProcessed() + 1);
    }
    handleResult(objects);
    // Asked again because the last node may have filled the limit without the loop breaking. This
    // comes after handleResult(), so the final page is handed over before the cancel.
    if (resultLimitReached())
        cancelAfterDelivery();
}
