#pragma once

#include "ZVModelTypes.h"

#include "foundation/Archivable.h"

#include <memory>

namespace zv {
class KeyedUnarchiver;
}

// One row of the playlist: a track and its state. Archived as "ZVPlaylistItem" with the
// track under "track" and "state" false for a Played row, true for any other.
class ZVPlaylistItem : public zv::Archivable
{
public:
    enum State : int {
        Played = 0,    // before the current row and played, or current when the list ran out
        Playing = 1,   // the current row, its track the player's current track
        Pending = 2,   // after the current row
        NotPlayed = 3, // before the current row and skipped
    };

    static inline const QString kArchiveClassName = QStringLiteral("ZVPlaylistItem");

    explicit ZVPlaylistItem(ZVTrackPtr track)
        : _track(std::move(track))
    {}
    // From an archived row: a true "state" reads as Pending, a false one as Played.
    explicit ZVPlaylistItem(zv::KeyedUnarchiver &coder);

    // Makes archived rows readable; idempotent.
    static void registerArchiveClass();

    ZVTrackPtr track() const { return _track; }
    void setTrack(const ZVTrackPtr &track) { _track = track; }
    int state() const { return _state; }
    void setState(int state) { _state = state; }
    // Set when the row leaves the Playing state.
    bool hasBeenPlayed() const { return _hasBeenPlayed; }
    void setHasBeenPlayed(bool played) { _hasBeenPlayed = played; }

    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

private:
    ZVTrackPtr _track;
    int _state = Pending;
    bool _hasBeenPlayed = false;
};

using ZVPlaylistItemPtr = std::shared_ptr<ZVPlaylistItem>;
