#pragma once

#include "ui/ValueTransformer.h"

// The played column's image of a store item (a model object in a QVariant): "now_playing_16"
// while it is the playing item and the player plays, "playing_16" while it is the current but
// paused or finished item, the purple indicator once it has been previewed, and a null image
// otherwise (also for anything that is not a model object). One way only.
class ZVPlayedTransformer : public zv::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
};
