#pragma once

#include "ZVTextCell.h"

// An item's release date (short date style of the user's locale; nothing without a date)
// over its price, neither a link after creation. The price is drawn in the primary colour
// and the bold 11-point font.
class ZVTrackPriceReleasedCell : public ZVTextCell
{
    Q_OBJECT

public:
    explicit ZVTrackPriceReleasedCell(QObject *parent = nullptr);

    QString primaryText(const QModelIndex &index) const override;
    QString secondaryText(const QModelIndex &index) const override;
    ZVStyledText attributedSecondaryText(const QModelIndex &index, bool highlighted,
                                         bool hovered) const override;
};
