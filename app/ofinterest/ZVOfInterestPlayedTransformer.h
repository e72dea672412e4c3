#pragma once

#include "ui/ValueTransformer.h"

// The played mark of a stored release or chart of interest. No rows of interest are stored
// yet, so no value has a mark: the result is always a null QVariant. One way only.
class ZVOfInterestPlayedTransformer : public zv::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
};
