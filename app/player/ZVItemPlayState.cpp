/*
 * Tells whether an item belongs to the player's current track or is in the play history. Items are
 * compared by class and identifier, so separate objects for the same record match.
 */
#include "ZVItemPlayState.h"

#include "ZVChart.h"
#include "ZVPlayer.h"
#include "ZVPlayerHistory.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

namespace {

bool sameObject(const ZVObjectPtr &item, const ZVObjectPtr &other)
{
    // Objects without an identifier never match, not even each other.
    return other && item->hasIdentifier() && other->hasIdentifier()
           && item->archiveClassName() == other->archiveClassName()
           && item->identifier() == other->identifier();
}

} // namespace

namespace ZVItemPlayState {

bool isPlaying(const ZVObjectPtr &item)
{
    // sameObject checks only its second argument for null, so item is checked here.
    if (!item)
        return false;
    const ZVTrackPtr track = ZVPlayer::sharedInstance().currentTrack();
    if (!track)
        return false;
    return sameObject(item, track) || sameObject(item, track->releaseInfo())
           || sameObject(item, track->chart());
}

bool played(const ZVObjectPtr &item)
{
    return item && ZVPlayerHistory::sharedInstance().hasItemBeenPlayed(item);
}

} // namespace ZVItemPlayState
