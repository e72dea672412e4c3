/*
 * Asks the store for featured labels or one label's details and turns the answers into ZVLabel
 * objects. Each public method formats a URL and hands it to request() with a handler name, an
 * operation name and an error code. The handler names are bound to methods in the constructor, and
 * both featured requests share one handler.
 */
#include "ZVLabelAccessor.h"

#include "ZVAccessorSupport.h"
#include "ZVErrors.h"
#include "ZVGenre.h"
#include "ZVLabel.h"

using namespace ZVAccessorSupport;

namespace {
constexpr QLatin1StringView kHandleLabels{"handleLabelsResponse"};
constexpr QLatin1StringView kHandleLabelDetails{"handleLabelDetailsResponse"};
} // namespace

ZVLabelAccessor::ZVLabelAccessor(ZVAccessorDelegate *delegate, bool async, bool postOnMainThread)
    : ZVAccessor(delegate, async, postOnMainThread)
{
    // The same constants must be used here and in the calls to request(), since the name is what
    // links an answer to its method. The lambdas capture this, so they belong to this accessor
    // alone.
    registerHandler(kHandleLabels, [this] { handleLabelsResponse(); });
    registerHandler(kHandleLabelDetails, [this] { handleLabelDetailsResponse(); });
}

std::shared_ptr<ZVAccessor> ZVLabelAccessor::newInstance(ZVAccessorDelegate *delegate, bool async,
                                                         bool postOnMainThread) const
{
    // The new accessor's constructor registers its own handlers, so they act on the new object and
    // not on this one.
    return std::make_shared<ZVLabelAccessor>(delegate, async, postOnMainThread);
}

void ZVLabelAccessor::request(const QString &url, const QString &handler, const QString &operation,
                              int errorCode)
{
    // The context is set before the operation starts, because the answer's handling reads from it,
    // for instance the error code in handleLabelDetailsResponse().
    setRequestInContext(createRequestForURL(url, false), handler, operation, errorCode);
    startOperation();
}

void ZVLabelAccessor::featuredLabels()
{
    // The arguments are given in one arg() call, so a percent sign inside a setting is not taken
    // for a placeholder. The page is fixed at 1.
    request(QStringLiteral("%1/catalog/featured/labels?perPage=%2&page=1")
                .arg(setting(QStringLiteral("apiUrl")), QString::number(resultsPerPage())),
            kHandleLabels, QStringLiteral("featuredLabels"), ZVErrorCode::FeaturedLabels);
}

void ZVLabelAccessor::featuredLabelsForGenre(const ZVGenrePtr &genre)
{
    request(QStringLiteral("%1/catalog/featured/labels?perPage=%2&page=1&genreId=%3")
                .arg(setting(QStringLiteral("apiUrl")), QString::number(resultsPerPage()),
                     identifierText(genre)),
            kHandleLabels, QStringLiteral("featuredLabelsForGenre"),
            ZVErrorCode::FeaturedLabelsForGenre);
}

void ZVLabelAccessor::labelDetails(const ZVLabelPtr &label)
{
    request(QStringLiteral("%1/en-US/xml/content/label/detail/%2")
                .arg(setting(QStringLiteral("dataUrl")), identifierText(label)),
            kHandleLabelDetails, QStringLiteral("labelDetails"), ZVErrorCode::LabelDetails);
}

void ZVLabelAccessor::handleLabelsResponse()
{
    const QList<zv::XmlNode> nodes
        = nodesNamed(resultElement(), QStringLiteral(".//label"), QStringLiteral("label"),
                     className(), kHandleLabels);
    handleResult(objectList<ZVLabel>(nodes, useCache(), true));
}

void ZVLabelAccessor::handleLabelDetailsResponse()
{
    const QList<zv::XmlNode> elements = children(resultElement(), QStringLiteral("label"));
    if (elements.isEmpty()) {
        // No caller waits for ever: an answer without the label is a failure.
        raiseError(zv::Error::withDescription(ZVErrorDomain, context().errorCode(), kNoResultText));
        cancel();
        return;
    }
    // Each label is a result of its own: an answer with two labels calls handleResult twice.
    for (const zv::XmlNode &element : elements)
        handleResult(zvObjectVariant(objectFor<ZVLabel>(element, useCache(), true)));
}
