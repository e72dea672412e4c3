#pragma once

#include "ZVArtworkProvider.h"

#include <QVariantList>

// The Trackmoor store (source 0, "Trackmoor"): one page of the store client's search for
// "title artist", synchronously on the search thread; its releases are the candidates.
class ZVStoreArtworkProvider : public ZVArtworkProvider
{
    Q_OBJECT

public:
    ZVStoreArtworkProvider();

    QList<ZVArtworkSearchResultPtr> search(const ZVArtworkSearchContext &context) const override;

    // Releases of one store search page; other objects are skipped.
    static QList<ZVArtworkSearchResultPtr> searchResultsFromStorePage(const QVariantList &page,
                                                                      const QString &albumTitle);
};
