#pragma once

#include "ui/ValueTransformer.h"

// Whether a store item (a model object in a QVariant) has been previewed, as the play
// history tells: a bool, false for anything that is not a model object. One way only.
class ZVPlayedTransformer : public zv::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
};
