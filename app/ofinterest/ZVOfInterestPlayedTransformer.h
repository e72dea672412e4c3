#pragma once

#include "ui/ValueTransformer.h"

// The played mark of a stored release or chart of interest (a managed-object row): "played_16"
// once played; for the row of the player's current track (by its release or its chart)
// "now_playing_16" while playing and "playing_16" while paused; none otherwise. One way only.
class ZVOfInterestPlayedTransformer : public zv::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
};
