#pragma once

#include "ZVModelTypes.h"

// The two playback marks of a store item that lists show.
namespace ZVItemPlayState {

// The item is the player's current track, or the release or the chart of that track (the
// same class and identifier); whether the player is actually playing does not matter.
bool isPlaying(const ZVObjectPtr &item);
// The play history holds the item.
bool played(const ZVObjectPtr &item);

} // namespace ZVItemPlayState
