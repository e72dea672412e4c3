/*
 * Passes true to the shared row class, making this its releases variant.
 */
#include "OfInterestReleaseSourceItem.h"

OfInterestReleaseSourceItem::OfInterestReleaseSourceItem()
    : OfInterestListSourceItem(true)
{}
