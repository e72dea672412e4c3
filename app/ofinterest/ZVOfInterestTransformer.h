#pragma once

#include "ui/ValueTransformer.h"

// Whether a store item (a model object in a QVariant) is of interest: a bool, true when
// its relevance is "yes", false for anything else. One way only.
class ZVOfInterestTransformer : public zv::ValueTransformer
{
public:
    // The relevance of an object of interest.
    static constexpr int kRelevanceOfInterest = 2;

    QVariant transformedValue(const QVariant &value) const override;
};
