#pragma once

#include "ZVCatalogueSourceItem.h"

#include <QPointer>

// The row of one genre under a catalogue row: a leaf with a page of its own (made by the
// catalogue row's page factory for the genre). A hidden genre's row, listed while hidden
// genres are shown, is greyed and has the hidden-genre image. It keeps the name it was made
// with; the parent gives it the fresh genre object on every re-read.
class ZVCatalogueGenreSourceItem : public ZVCatalogueSourceItem
{
    Q_OBJECT

public:
    ZVCatalogueGenreSourceItem(const ZVGenrePtr &genre, PageFactory pageFactory);

    ZVGenrePtr genre() const { return _genre; }
    void setGenre(const ZVGenrePtr &genre) { _genre = genre; }
    // The catalogue row it is listed under (a back reference).
    ZVCatalogueSourceItem *catalogueItem() const { return _catalogueItem; }
    void setCatalogueItem(ZVCatalogueSourceItem *item) { _catalogueItem = item; }

    // Greyed text and "genres_hidden_16" when hidden, black text and "genres_16" otherwise.
    using SourceItem::hide;
    void hide(bool hidden);

    QList<SourceItemPtr> children() const override;
    int countOfChildren() const override;
    // One entry whose data is this item, sent to the catalogue row's page: "Unhide" while
    // the genre is hidden, "Hide" otherwise. None when the row is not listed anywhere.
    QMenu *contextMenu() override;

protected:
    ZVGenrePtr pageGenre() const override;

private:
    ZVGenrePtr _genre;
    QPointer<ZVCatalogueSourceItem> _catalogueItem;
};
