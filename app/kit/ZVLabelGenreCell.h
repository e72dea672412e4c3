#pragma once

#include "ZVTextCell.h"

// An item's genre over its label; the label line is the link and comes out in the
// of-interest colour for a label of interest while highlightOfInterestItems is on.
class ZVLabelGenreCell : public ZVTextCell
{
    Q_OBJECT

public:
    explicit ZVLabelGenreCell(QObject *parent = nullptr);

    bool highlightOfInterestItems() const { return _highlightOfInterestItems; }
    void setHighlightOfInterestItems(bool on) { _highlightOfInterestItems = on; }

    QString primaryText(const QModelIndex &index) const override;
    QString secondaryText(const QModelIndex &index) const override;
    ZVStyledText attributedSecondaryText(const QModelIndex &index, bool highlighted,
                                         bool hovered) const override;

private:
    bool _highlightOfInterestItems = true;
};
