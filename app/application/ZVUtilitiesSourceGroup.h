#pragma once

#include "SourceItem.h"

// The "UTILITIES" group of the source list: a header that holds the artwork tagger's row.
class ZVUtilitiesSourceGroup : public SourceItem
{
    Q_OBJECT

public:
    ZVUtilitiesSourceGroup();
};
