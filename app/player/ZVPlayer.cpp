#include "ZVPlayer.h"

ZVPlayer &ZVPlayer::sharedInstance()
{
    static ZVPlayer *shared = new ZVPlayer; // lives for the whole process
    return *shared;
}

ZVTrackPtr ZVPlayer::currentTrack() const
{
    return _currentTrack;
}

bool ZVPlayer::isPlaying() const
{
    return false;
}
