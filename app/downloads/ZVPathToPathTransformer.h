#pragma once

#include "ui/ValueTransformer.h"

// A file path (text) to the name to show for it: its last component. A null QVariant for
// anything that is no path or an empty one. One way only.
class ZVPathToPathTransformer : public zv::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
};
