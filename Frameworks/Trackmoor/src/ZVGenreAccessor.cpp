/*
 * Requests one genre by its identifier and turns the answer into ZVGenre objects. genreDetails()
 * sets the request together with the name of the handler registered in the constructor, then
 * starts the operation; the handler reads the "genre" children of the result element and passes
 * one object for each to handleResult(), or raises an error when there are none.
 */
#include "ZVGenreAccessor.h"

#include "ZVAccessorSupport.h"
#include "ZVGenre.h"

using namespace ZVAccessorSupport;

namespace {
constexpr QLatin1StringView kHandleGenreDetails{"handleGenreDetailsResponse"};
}

ZVGenreAccessor::ZVGenreAccessor(ZVAccessorDelegate *delegate, bool async, bool postOnMainThread)
    : ZVAccessor(delegate, async, postOnMainThread)
{
    registerHandler(kHandleGenreDetails, [this] { handleGenreDetailsResponse(); });
}

std::shared_ptr<ZVAccessor> ZVGenreAccessor::newInstance(ZVAccessorDelegate *delegate, bool async,
                                                         bool postOnMainThread) const
{
    return std::make_shared<ZVGenreAccessor>(delegate, async, postOnMainThread);
}

void ZVGenreAccessor::genreDetails(const ZVGenrePtr &genre)
{
    // A null genre is requested as identifier 0, so the path ends in "/detail/0". Both markers are
    // replaced in one arg() call, so a "%2" inside the setting would stay untouched.
    const QString url = QStringLiteral("%1/en-US/xml/content/genre/detail/%2")
                            .arg(setting(QStringLiteral("dataUrl")),
                                 QString::number(genre ? quint64(genre->identifier()) : 0));
    setRequestInContext(createRequestForURL(url, false), kHandleGenreDetails,
                        QStringLiteral("genreDetails"), ZVErrorCode::GenreDetails);
    startOperation();
}

void ZVGenreAccessor::handleGenreDetailsResponse()
{
    const QList<zv::XmlNode> elements = children(resultElement(), QStringLiteral("genre"));
    if (elements.isEmpty()) {
        // No caller waits for ever: an answer without the genre is a failure.
        raiseError(zv::Error::withDescription(ZVErrorDomain, context().errorCode(), kNoResultText));
        cancel();
        return;
    }
    for (const zv::XmlNode &element : elements)
        handleResult(zvObjectVariant(objectFor<ZVGenre>(element, useCache(), true)));
}
