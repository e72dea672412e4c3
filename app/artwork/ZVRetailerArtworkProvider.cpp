/*
 * Looks for cover images with one signed product search and takes all candidates from that single
 * answer. prepare() supplies the secret key that search() needs for signing, and search() passes
 * each Item element to searchResultFromRetailerItem(), which picks the largest image and adds
 * artist and title. The XPath queries compare local names, so they match whatever namespace the
 * answer declares. A failure of the request or of the answer as a whole gives an empty list, while
 * an item without a usable result is left out alone.
 */
#include "ZVRetailerArtworkProvider.h"

#include "ArtworkDefaults.h"
#include "SignedAwsSearchRequest.h"
#include "ZVArtworkSearcher.h"

#include "foundation/UserDefaults.h"
#include "foundation/XmlDocument.h"

// The name is read once, when the provider is built; a later change of the setting is not picked
// up here.
ZVRetailerArtworkProvider::ZVRetailerArtworkProvider()
    : ZVArtworkProvider(ZVArtworkSourceRetailer,
                        zv::UserDefaults::standard().stringForKey(ZVArtworkDefaults::kRetailerName))
{}

void ZVRetailerArtworkProvider::prepare(ZVArtworkSearchContext &context) const
{
    // A secret already in the context is kept, and the stored one is read and decoded only when
    // there is none. This has to happen before isSetUp() and search(), as both turn down an empty
    // secret.
    if (context.retailerSecret.isEmpty())
        context.retailerSecret = SignedAwsSearchRequest::decodeKey(
            SignedAwsSearchRequest::secretKeySetting().value());
}

bool ZVRetailerArtworkProvider::isSetUp(const ZVArtworkSearchContext &context) const
{
    return !context.retailerKeyId.isEmpty() && !context.retailerSecret.isEmpty()
           && !context.retailerEndpoint.trimmed().isEmpty();
}

ZVArtworkSearchResultPtr
ZVRetailerArtworkProvider::searchResultFromRetailerItem(const zv::XmlNode &item,
                                                        const QString &albumTitle)
{
    zv::Error error;
    // Matches at any depth below the item, so one item can offer several candidates.
    const QList<zv::XmlNode> images
        = item.nodesForXPath(QStringLiteral(".//*[local-name()='LargeImage']"), &error);
    QList<ZVArtworkSearchResultPtr> candidates;
    for (const zv::XmlNode &image : images) {
        // Declared inside the loop so that an image lacking one of these children does not inherit
        // the previous image's value.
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
    ZVArtworkSearchResultPtr result = ZVArtworkSearcher::largest(candidates);
    if (!result)
        return nullptr;
    // Artist and Title must be direct children of ItemAttributes, so a Title elsewhere in the item
    // is not taken for the album's.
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
ZVRetailerArtworkProvider::search(const ZVArtworkSearchContext &context) const
{
    const QString step = QStringLiteral("searchRetailer");
    // Missing keys end the search quietly, whereas an unusable endpoint is logged below.
    if (context.retailerKeyId.isEmpty() || context.retailerSecret.isEmpty())
        return {};
    const QUrl endpoint(trimmedRoot(context.retailerEndpoint), QUrl::StrictMode);
    if (!ZVArtworkSearcher::isFetchableUrl(endpoint)) {
        logFailure(step, QStringLiteral("not an http or https endpoint"));
        return {};
    }
    // The endpoint and the associate tag are set before the URL is requested, because the
    // signature is computed over the finished request and cannot take in later changes.
    SignedAwsSearchRequest signer(context.retailerKeyId, context.retailerSecret);
    signer.setEndpoint(endpoint);
    signer.setAssociateTag(context.associateTag);
    // The signer's text is already percent-encoded, so fromEncoded() takes it as it stands.
    // Encoding it again would alter the signed query and the signature would no longer fit.
    // StrictMode yields an invalid URL for malformed text instead of repairing it.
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
    // Results follow the order of the items in the answer, with no entry for an item that gave
    // null.
    for (const zv::XmlNode &item : items) {
        if (ZVArtworkSearchResultPtr result
            = searchResultFromRetailerItem(item, context.albumTitle))
            results.append(result);
    }
    return results;
}
