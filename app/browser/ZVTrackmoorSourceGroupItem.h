#pragma once

#include "SourceItem.h"

#include <QList>

#include <memory>

class ZVCatalogueSourceItem;

// The store group "TRACKMOOR": the browser's row, then the catalogue rows "Top Downloads",
// "Featured", "New Releases" and "Charts". A refresh of the group (after a new genre list was
// stored) also makes each catalogue row read its genre rows again.
class ZVTrackmoorSourceGroupItem : public SourceItem
{
    Q_OBJECT

public:
    ZVTrackmoorSourceGroupItem();

    QList<std::shared_ptr<ZVCatalogueSourceItem>> catalogueItems() const { return _catalogueItems; }

private:
    QList<std::shared_ptr<ZVCatalogueSourceItem>> _catalogueItems;
};
