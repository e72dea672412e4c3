# Player, player controller, play history and the played mark.
zv_add_test(player_test LABEL shell
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerControllerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerHistoryTest.cpp
    LIBS zvplayer)
