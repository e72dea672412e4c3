// The artwork search's answers of Discogs (a search page or a release document), Last.fm
// (album.search) and the retailer (ItemSearch), read as the searcher reads them.
#include "FuzzSupport.h"

#include "ZVArtworkSearchResult.h"
#include "ZVArtworkSearcher.h"
#include "ZVDiscogsArtworkProvider.h"
#include "ZVLastFmArtworkProvider.h"
#include "ZVRetailerArtworkProvider.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"

#include <cstdlib>

namespace {

const QString kAlbumTitle = QStringLiteral("Harbour Lights");

void check(const ZVArtworkSearchResultPtr &result)
{
    // A candidate always has a URL the tagger may fetch.
    if (result && !ZVArtworkSearcher::isFetchableUrl(result->imageURL()))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    const zv::XmlDocument document = zv::XmlDocument::fromData(zv::fuzz::bytes(data, size));
    if (document.isNull())
        return 0;
    for (const zv::XmlNode &uri : document.nodesForXPath(QStringLiteral(".//uri")))
        (void)ZVDiscogsArtworkProvider::discogsReleaseIdentifier(uri.stringValue());
    check(ZVDiscogsArtworkProvider::searchResultFromDiscogsReleaseElement(document.rootElement(),
                                                                   kAlbumTitle));
    for (const ZVArtworkSearchResultPtr &result :
         ZVLastFmArtworkProvider::searchResultsFromLastFMDocument(document, kAlbumTitle))
        check(result);
    for (const zv::XmlNode &item :
         document.nodesForXPath(QStringLiteral(".//*[local-name()='Item']")))
        check(ZVRetailerArtworkProvider::searchResultFromRetailerItem(item, kAlbumTitle));
    return 0;
}
