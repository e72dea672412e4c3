# Player, play history and the played mark; the player runs on a fake movie.
zv_add_test(player_test LABEL player
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerControllerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerContentProviderTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerHistoryTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerTest.cpp
    LIBS zvplayer)

# The player controller and its queue against the sample store, audio into fakesink.
zv_add_test(player_controller_test LABEL player
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerControllerStoreTest.cpp
    LIBS zvplayer)

# the transport controls drawn by a real X server (Xvfb), saved under screenshots/
add_executable(player_screenshot_test ${CMAKE_CURRENT_LIST_DIR}/TransportScreenshotTest.cpp)
target_link_libraries(player_screenshot_test PRIVATE zvtestsupport GTest::gtest GTest::gmock
    zvplayer)
add_test(NAME player_screenshot_test
    COMMAND xvfb-run -a -s "-screen 0 1024x768x24" $<TARGET_FILE:player_screenshot_test>)
# Strict string checks off, as for every test on the X11 keymap library.
set_tests_properties(player_screenshot_test PROPERTIES
    LABELS player
    TIMEOUT 300
    ENVIRONMENT "${ZV_TEST_ENVIRONMENT};QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_stack_use_after_return=0")
