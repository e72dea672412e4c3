#pragma once

#include "ZVModelTypes.h"

class ZVPlaylist;

// What the playlist tells its owner; both optional.
class ZVPlaylistDelegate
{
public:
    virtual ~ZVPlaylistDelegate() = default;
    // A row started playing that track.
    virtual void playlistDidStart(ZVPlaylist *, const ZVTrackPtr &) {}
    // The list has no next row to play.
    virtual void playlistDidFinish(ZVPlaylist *) {}
};
