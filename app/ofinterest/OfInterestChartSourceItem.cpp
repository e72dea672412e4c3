/*
 * Sets up the shared list row in its Charts form.
 */
#include "OfInterestChartSourceItem.h"

OfInterestChartSourceItem::OfInterestChartSourceItem()
    : OfInterestListSourceItem(false)
{}
