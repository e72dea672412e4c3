#pragma once

#include "OfInterestListSourceItem.h"

// The "Charts" row of the OF INTEREST group, with the charts of interest's badge and
// context menu.
class OfInterestChartSourceItem : public OfInterestListSourceItem
{
    Q_OBJECT

public:
    OfInterestChartSourceItem();
};
