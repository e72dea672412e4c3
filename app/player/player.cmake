# Player, player controller, playlist and its window, player display, play history and the
# played mark.
target_sources(zvplayer PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PlayerLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlayerResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVItemPlayState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlayedTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlaylist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlaylistItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlaylistStateTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlaylistTableView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlaylistWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerHistory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player.qrc
)
