#pragma once

#include "ZVStyledText.h"
#include "ZVTableCell.h"

// An item's artists on the upper line and its remixers on the lower line, both links, each
// underlined only while the mouse is over it. A click on a line opens its one performer or
// pops up the "Performers" menu (ZVPerformerCell). The item is the cell's value.
class ZVArtistRemixerCell : public ZVTableCell
{
    Q_OBJECT

public:
    using ZVTableCell::ZVTableCell;

    bool highlightOfInterestItems() const { return _highlightOfInterestItems; }
    void setHighlightOfInterestItems(bool on) { _highlightOfInterestItems = on; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QList<ZVCellLink> links(const ZVTableView *table, const QModelIndex &index,
                            const QRectF &frame) const override;
    // The artists' line, then the remixers'.
    QString accessibleText(const QModelIndex &index) const override;
    void linkClicked(ZVTableView *table, const QModelIndex &index, int part,
                     const QPoint &globalPosition) const override;

private:
    // The artists' line for link part 0, the remixers' line for part 1.
    ZVStyledText lineText(const QModelIndex &index, int part, bool highlighted, bool hovered) const;

    bool _highlightOfInterestItems = true;
};
