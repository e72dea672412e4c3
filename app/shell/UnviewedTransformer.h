#pragma once

#include "ui/ValueTransformer.h"

// The "viewed" flag of an entry of interest as its mark: a number that is false gives the
// image "ofinterest_unviewed_16"; true, or anything that is not a number, gives nothing.
// One way only.
class UnviewedTransformer : public zv::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
};
