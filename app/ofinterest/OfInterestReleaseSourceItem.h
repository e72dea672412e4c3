#pragma once

#include "OfInterestListSourceItem.h"

// The "Releases" row of the OF INTEREST group, with the releases of interest's badge and
// context menu.
class OfInterestReleaseSourceItem : public OfInterestListSourceItem
{
    Q_OBJECT

public:
    OfInterestReleaseSourceItem();
};
