#include "OfInterestResources.h"

#include "KitResources.h"

void zvInitOfInterestResources()
{
    // The group's icons are the kit's item icons.
    zvInitKitResources();
}
