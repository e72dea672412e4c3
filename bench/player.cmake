# playTrack to the first buffer at the sink, against gst-launch-1.0 and ffmpeg.
add_executable(player_probe ${CMAKE_CURRENT_SOURCE_DIR}/player/PlayerProbe.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/player/FirstBuffer.cpp)
target_link_libraries(player_probe PRIVATE zvplayer zvgstmovie)
add_executable(bench_player ${CMAKE_CURRENT_SOURCE_DIR}/player/PlayerBench.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/player/FirstBuffer.cpp)
target_link_libraries(bench_player PRIVATE benchmark::benchmark zvplayer zvgstmovie)
target_compile_definitions(bench_player PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZV_PROBE="$<TARGET_FILE:player_probe>")
# The preview click, cold: a double click on a track's row to the first audio buffer.
add_executable(preview_click_probe ${CMAKE_CURRENT_SOURCE_DIR}/player/PreviewClickProbe.cpp)
target_link_libraries(preview_click_probe PRIVATE zvbrowser zvplayer Qt6::Test)
target_compile_definitions(bench_player PRIVATE
    ZV_CLICK_PROBE="$<TARGET_FILE:preview_click_probe>")
add_dependencies(bench_player player_probe preview_click_probe zvgstmovie)

# Saving and loading a 1,000-row "Playlist.data", against Python's plistlib on the same file.
add_executable(bench_playlist_file ${CMAKE_CURRENT_SOURCE_DIR}/player/PlaylistFileBench.cpp)
target_link_libraries(bench_playlist_file PRIVATE benchmark::benchmark zvplayer)
