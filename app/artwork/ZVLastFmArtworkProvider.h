#pragma once

#include "ZVArtworkProvider.h"

#include "foundation/XmlDocument.h"

// Last.fm (source 2, "LastFM"): album.search for the title, at most 10 albums; each album
// gives its extra-large image, else its large, else its medium one. Needs the service's
// address and key.
class ZVLastFmArtworkProvider : public ZVArtworkProvider
{
    Q_OBJECT

public:
    ZVLastFmArtworkProvider();

    bool isSetUp(const ZVArtworkSearchContext &context) const override;
    QList<ZVArtworkSearchResultPtr> search(const ZVArtworkSearchContext &context) const override;

    static QList<ZVArtworkSearchResultPtr>
    searchResultsFromLastFMDocument(const zv::XmlDocument &document, const QString &albumTitle);
};
