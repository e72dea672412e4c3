#pragma once

#include "ZVModelTypes.h"

#include <memory>

// One row of the playlist: a track and its state.
class ZVPlaylistItem
{
public:
    enum State : int {
        Played = 0,    // before the current row and played, or current when the list ran out
        Playing = 1,   // its track is the player's current track
        Pending = 2,   // after the current row
        NotPlayed = 3, // before the current row and skipped
    };

    explicit ZVPlaylistItem(ZVTrackPtr track)
        : _track(std::move(track))
    {}

    ZVTrackPtr track() const { return _track; }
    void setTrack(const ZVTrackPtr &track) { _track = track; }
    int state() const { return _state; }
    void setState(int state) { _state = state; }
    // Set when the row leaves the Playing state.
    bool hasBeenPlayed() const { return _hasBeenPlayed; }
    void setHasBeenPlayed(bool played) { _hasBeenPlayed = played; }

private:
    ZVTrackPtr _track;
    int _state = Pending;
    bool _hasBeenPlayed = false;
};

using ZVPlaylistItemPtr = std::shared_ptr<ZVPlaylistItem>;
