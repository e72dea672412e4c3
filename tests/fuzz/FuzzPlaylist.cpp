// The playlist ("Playlist.data") as a start reads it: the input is the file. The rows it keeps
// each hold a track, and the last of them is the current one.
#include "FuzzSupport.h"

#include "ZVModel.h"
#include "ZVPlayer.h"
#include "ZVPlaylist.h"

#include "media/Movie.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    // A player that opens nothing: reading the list plays nothing.
    static ZVPlayer player([](const QUrl &, zv::Error *) { return std::unique_ptr<zv::Movie>(); },
                           nullptr);
    const QString path = zv::fuzz::scratchFile(QStringLiteral("Playlist.data"), data, size);
    ZVPlaylist playlist(player, path);
    if (!playlist.load())
        return 0;
    const QList<ZVPlaylistItemPtr> items = playlist.items();
    for (const ZVPlaylistItemPtr &item : items) {
        if (!item || !item->track())
            abort();
    }
    if (playlist.currentItem() != (items.isEmpty() ? nullptr : items.constLast()))
        abort();
    playlist.updateState();
    playlist.maintainPlaylist();
    return 0;
}
