# Player, play history and the played mark; the player runs on a fake movie.
zv_add_test(player_test LABEL player
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerControllerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerContentProviderTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerHistoryTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerTest.cpp
    LIBS zvplayer)

# The player display offscreen through real events, the player on a fake movie.
zv_add_test(player_view_test LABEL player
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerViewTest.cpp
    LIBS zvplayer)

# The playlist window offscreen over a real store file, the player on a fake movie.
zv_add_test(player_playlist_window_test LABEL player
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVPlaylistWindowTest.cpp
    LIBS zvplayer zvcrates)

# The player controller and its queue, and the playlist, against the sample store, audio
# into fakesink.
zv_add_test(player_controller_test LABEL player
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerControllerStoreTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlaylistTest.cpp
    LIBS zvplayer zvgstmovie)

# the transport controls drawn by a real X server (Xvfb), saved under screenshots/, and used
# by real clicks and keys
zv_add_xvfb_test(player_screenshot_test LABEL player
    SCREEN 1024x768x24
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/TransportScreenshotTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TransportInputTest.cpp
    LIBS zvplayer zvgstmovie)

# the title bar's player display and the playlist window drawn by a real X server, saved
# under screenshots/
zv_add_xvfb_test(player_playlist_screenshot_test LABEL player
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlaylistScreenshotTest.cpp
    LIBS zvplayer)

# The now-playing notice, on a private session bus whose notification service is the test's own.
include(${PROJECT_SOURCE_DIR}/tests/platform/desktop/keyring.cmake)
zv_add_bus_executable(player_notice_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/PlaylistNoticeTest.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/FakeNotificationService.h
    LIBS zvplayer)
zv_add_bus_test(player_notice_test TARGET player_notice_test LABEL player NO_SECRET_SERVICE)
