#pragma once

#include "ZVArtworkProvider.h"

// Discogs (source 1, "Discogs"): a release search for "title artist", then the release
// document of each of the first 10 hits; each release gives its largest primary image
// (secondary ones when it has no primary one). Needs the service's address and key.
class ZVDiscogsArtworkProvider : public ZVArtworkProvider
{
    Q_OBJECT

public:
    ZVDiscogsArtworkProvider();

    bool isSetUp(const ZVArtworkSearchContext &context) const override;
    QList<ZVArtworkSearchResultPtr> search(const ZVArtworkSearchContext &context) const override;

    // The largest complete primary image of a Discogs release (secondary ones when there is
    // no primary one); null when there is none.
    static ZVArtworkSearchResultPtr
    searchResultFromDiscogsReleaseElement(const zv::XmlNode &release, const QString &albumTitle);
    // The release identifier of a Discogs search hit's uri: its last "/" piece, whatever it
    // holds (escaped when it goes into a URL); empty when there is none or it is only dots.
    static QString discogsReleaseIdentifier(const QString &uri);
};
