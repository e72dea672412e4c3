/*
 * Requests the home page content and the details of a feature, and delivers them as model objects.
 * Each call stores its request with a handler name and then starts the operation, and the handler
 * registered under that name reads the answer. An answer without the expected element ends in an
 * error and not in an empty result.
 */
#include "ZVTrackmoorAccessor.h"

#include "ZVAccessorSupport.h"
#include "ZVContainer.h"
#include "ZVErrors.h"
#include "ZVFeature.h"

using namespace ZVAccessorSupport;

namespace {
constexpr QLatin1StringView kHandleHomeDetails{"handleHomeDetailsResponse"};
constexpr QLatin1StringView kHandleFeatureDetails{"handleFeatureDetailsResponse"};
} // namespace

ZVTrackmoorAccessor::ZVTrackmoorAccessor(ZVAccessorDelegate *delegate, bool async,
                                         bool postOnMainThread)
    : ZVAccessor(delegate, async, postOnMainThread)
{
    // Bound to this object, so newInstance() has to build its accessor through the constructor to
    // get handlers of its own.
    registerHandler(kHandleHomeDetails, [this] { handleHomeDetailsResponse(); });
    registerHandler(kHandleFeatureDetails, [this] { handleFeatureDetailsResponse(); });
}

std::shared_ptr<ZVAccessor> ZVTrackmoorAccessor::newInstance(ZVAccessorDelegate *delegate,
                                                             bool async,
                                                             bool postOnMainThread) const
{
    return std::make_shared<ZVTrackmoorAccessor>(delegate, async, postOnMainThread);
}

void ZVTrackmoorAccessor::homeDetails()
{
    const QString url = QStringLiteral("%1/en-US/xml/content/homes/detail")
                            .arg(setting(QStringLiteral("dataUrl")));
    // Must come before startOperation(), as failWithoutResult() later takes the error code from
    // this context.
    setRequestInContext(createRequestForURL(url, false), kHandleHomeDetails,
                        QStringLiteral("homeDetails"), ZVErrorCode::HomeDetails);
    startOperation();
}

void ZVTrackmoorAccessor::featureDetails(const ZVFeaturePtr &feature)
{
    const QString url = QStringLiteral("%1/en-US/xml/content/features/detail?featureId=%2")
                            .arg(setting(QStringLiteral("dataUrl")), identifierText(feature));
    setRequestInContext(createRequestForURL(url, false), kHandleFeatureDetails,
                        QStringLiteral("featureDetails"), ZVErrorCode::FeatureDetails);
    startOperation();
}

void ZVTrackmoorAccessor::failWithoutResult()
{
    // No caller waits for ever: an answer without the object is a failure.
    raiseError(zv::Error::withDescription(ZVErrorDomain, context().errorCode(), kNoResultText));
    // Follows the error, whose code is read from the context while the operation is still in
    // place.
    cancel();
}

void ZVTrackmoorAccessor::handleHomeDetailsResponse()
{
    const QList<zv::XmlNode> elements = children(resultElement(), QStringLiteral("home"));
    // Without this check the loop below would run zero times and the caller would hear nothing.
    if (elements.isEmpty()) {
        failWithoutResult();
        return;
    }
    // Delivers one result for each "home" element, so a delegate can be called more than once for
    // one request.
    for (const zv::XmlNode &element : elements)
        handleResult(zvObjectVariant(ZVCacheable::create<ZVContainer>(element, useCache())));
}

void ZVTrackmoorAccessor::handleFeatureDetailsResponse()
{
    const QList<zv::XmlNode> elements = children(resultElement(), QStringLiteral("feature"));
    if (elements.isEmpty()) {
        failWithoutResult();
        return;
    }
    // Several features also arrive as separate results, not as one list.
    for (const zv::XmlNode &element : elements)
        handleResult(zvObjectVariant(objectFor<ZVFeature>(element, useCache(), true)));
}
