#pragma once

#include "ZVHyperlinkTextCell.h"

// A record label's name as a link (the cell's value is the label), drawn in the of-interest
// colour when the label is of interest and highlightOfInterestItems is on (the default).
class ZVLabelCell : public ZVHyperlinkTextCell
{
    Q_OBJECT

public:
    using ZVHyperlinkTextCell::ZVHyperlinkTextCell;

    bool highlightOfInterestItems() const { return _highlightOfInterestItems; }
    void setHighlightOfInterestItems(bool on) { _highlightOfInterestItems = on; }

    ZVStyledText attributedStringValue(const QStyleOptionViewItem &option, const QModelIndex &index,
                                       bool hovered) const override;

private:
    bool _highlightOfInterestItems = true;
};
