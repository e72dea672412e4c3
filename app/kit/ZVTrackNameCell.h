#pragma once

#include "ZVTextCell.h"

// A track's name over its mix name, both links.
class ZVTrackNameCell : public ZVTextCell
{
    Q_OBJECT

public:
    using ZVTextCell::ZVTextCell;

    QString primaryText(const QModelIndex &index) const override;
    QString secondaryText(const QModelIndex &index) const override;
};
