#pragma once

#include "foundation/Error.h"

#include <QString>

namespace zv {

// The music library's playlists: M3U8 files in the "Playlists" folder of the user's music
// folder (XDG_MUSIC_DIR). The library counts as running when the music folder exists, and its
// playlists folder is made with the first playlist; launching it means creating both. Any
// thread.
class MusicLibraryPlaylists
{
public:
    // <music folder>/Playlists (no check that it exists).
    static QString playlistsFolder();
    static bool isRunning();
    // Creates the playlists folder (with its parents); whether it exists now.
    static bool launch(Error *error = nullptr);

    // The music folder.
    static QString musicFolder();
    // Appends the file's absolute path to the playlist "<name>.m3u8", creating it (and the
    // playlists folder) with the "#EXTM3U" header when it does not exist yet. name must be a single
    // file-name component (no "/"); false with an error otherwise or when the file cannot be
    // written.
    static bool addFileToPlaylist(const QString &filePath, const QString &name,
                                  Error *error = nullptr);
    static QString playlistPath(const QString &name);
};

} // namespace zv
