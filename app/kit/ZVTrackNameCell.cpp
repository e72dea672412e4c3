/*
 * Supplies both text lines from the row's item; an item that is not a ZVTrack still shows its
 * name, over an empty second line.
 */
#include "ZVTrackNameCell.h"

#include "ZVTrack.h"

QString ZVTrackNameCell::primaryText(const QModelIndex &index) const
{
    const auto item = itemOf(index);
    return item ? item->name() : QString();
}

QString ZVTrackNameCell::secondaryText(const QModelIndex &index) const
{
    const auto track = std::dynamic_pointer_cast<ZVTrack>(itemOf(index));
    return track ? track->mixName() : QString();
}
