# the music library's playlists (M3U8 files in the music folder)
target_sources(zvdesktop PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MusicLibraryPlaylists.cpp
)
