# Player, play history and the played mark; the player runs on a fake movie.
zv_add_test(player_test LABEL player
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerControllerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerHistoryTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerTest.cpp
    LIBS zvplayer)
