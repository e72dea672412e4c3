/*
 * Requests a performer's details as XML and turns each performer element of the answer into a
 * model object, with the request and the constructor's registration tied together by one handler
 * name.
 */
#include "ZVArtistAccessor.h"

#include "ZVAccessorSupport.h"
#include "ZVErrors.h"
#include "ZVPerformer.h"

using namespace ZVAccessorSupport;

namespace {
constexpr QLatin1StringView kHandlePerformerDetails{"handlePerformerDetailsResponse"};
}

ZVArtistAccessor::ZVArtistAccessor(ZVAccessorDelegate *delegate, bool async, bool postOnMainThread)
    : ZVAccessor(delegate, async, postOnMainThread)
{
    registerHandler(kHandlePerformerDetails, [this] { handlePerformerDetailsResponse(); });
}

// The new accessor runs the constructor too, so its handler is bound to itself and not to this
// object.
std::shared_ptr<ZVAccessor> ZVArtistAccessor::newInstance(ZVAccessorDelegate *delegate, bool async,
                                                          bool postOnMainThread) const
{
    return std::make_shared<ZVArtistAccessor>(delegate, async, postOnMainThread);
}

void ZVArtistAccessor::performerDetails(const ZVPerformerPtr &performer)
{
    // The three values go in with one arg call, so a "%2" inside the base address would not be
    // replaced in turn.
    const QString url = QStringLiteral("%1/en-US/xml/content/artist/detail/%2?currencyId=%3")
                            .arg(setting(QStringLiteral("dataUrl")), identifierText(performer),
                                 setting(QStringLiteral("currencyId")));
    // Must come before startOperation; the error code given here is the one the handler reads back
    // from context() when the answer holds no performer.
    setRequestInContext(createRequestForURL(url, false), kHandlePerformerDetails,
                        QStringLiteral("performerDetails"), ZVErrorCode::PerformerDetails);
    startOperation();
}

void ZVArtistAccessor::handlePerformerDetailsResponse()
{
    const QList<zv::XmlNode> elements = children(resultElement(), QStringLiteral("performer"));
    if (elements.isEmpty()) {
        // No caller waits for ever: an answer without the performer is a failure.
        raiseError(zv::Error::withDescription(ZVErrorDomain, context().errorCode(), kNoResultText));
        cancel();
        return;
    }
    // Two performer elements give two handleResult calls, not one list.
    for (const zv::XmlNode &element : elements)
        handleResult(zvObjectVariant(objectFor<ZVPerformer>(element, useCache(), true)));
}
