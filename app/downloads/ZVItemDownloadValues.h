#pragma once

#include "ZVModelTypes.h"

#include <QString>

class ZVItem;

// The six values every store item offers for the naming templates. Dates are read in the
// Gregorian calendar and the local time zone; an item without a release date gives empty
// text for all three.
QString zvReleasedYear(const ZVItem &item);       // "yyyy"
QString zvReleasedMonth(const ZVItem &item);      // "MM"
QString zvReleasedDayOfMonth(const ZVItem &item); // "dd"
// The performers in the role "Artist" (or "Remixer"): "A", "A and B", "A, B and C".
QString zvArtists(const ZVItem &item);
QString zvRemixers(const ZVItem &item);
QString zvIdentifierAsString(const ZVObject &object);
