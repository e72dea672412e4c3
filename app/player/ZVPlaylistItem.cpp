/*
 * Stores a playlist row as two keyed values, a flag and its track, and rebuilds it through a
 * factory that hands the unarchiver to the decoding constructor, which can be found by class name
 * only once registerArchiveClass() has run.
 */
#include "ZVPlaylistItem.h"

#include "ZVTrack.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <mutex>

namespace {

constexpr QLatin1StringView kStateKey{"state"};
constexpr QLatin1StringView kTrackKey{"track"};

} // namespace

ZVPlaylistItem::ZVPlaylistItem(zv::KeyedUnarchiver &coder)
    : _track(coder.decodeObjectOfClass<ZVTrack>(kTrackKey))
    , _state(coder.decodeBoolForKey(kStateKey) ? Playing : Played)
{}

void ZVPlaylistItem::registerArchiveClass()
{
    static std::once_flag once;
    // call_once lets callers register without checking first, even from several threads at once.
    std::call_once(once, [] {
        zv::ArchiveRegistry::registerClass(kArchiveClassName,
                                           [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                               return std::make_shared<ZVPlaylistItem>(coder);
                                           });
    });
}

void ZVPlaylistItem::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    coder.encodeBool(_state == Pending || _state == NotPlayed, kStateKey);
    coder.encodeObject(_track, kTrackKey);
}
