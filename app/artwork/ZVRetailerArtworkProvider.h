#pragma once

#include "ZVArtworkProvider.h"

// The online retailer (source 3, titled with the retailer's name, a setting): a signed
// product search (ItemSearch in Music) for the title; each item gives its largest complete
// large image. Needs the endpoint, the access key identifier and the secret key, which it
// reads from the keyring on its search thread.
class ZVRetailerArtworkProvider : public ZVArtworkProvider
{
    Q_OBJECT

public:
    // Reads the retailer's name from the user defaults: main thread.
    ZVRetailerArtworkProvider();

    bool isSetUp(const ZVArtworkSearchContext &context) const override;
    QList<ZVArtworkSearchResultPtr> search(const ZVArtworkSearchContext &context) const override;

    // One retailer item (elements matched by local name, as the answer uses a default
    // namespace); null without a complete large image.
    static ZVArtworkSearchResultPtr searchResultFromRetailerItem(const zv::XmlNode &item,
                                                                 const QString &albumTitle);

protected:
    void prepare(ZVArtworkSearchContext &context) const override;
};
