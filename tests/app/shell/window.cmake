# The main window's frame, drawn by a real X server (Xvfb): bars, buttons, sheets, keys.
add_executable(shell_window_test ${CMAKE_CURRENT_LIST_DIR}/WindowTest.cpp)
target_link_libraries(shell_window_test PRIVATE zvtestsupport GTest::gtest GTest::gmock
    zvshell Qt6::Test)
add_test(NAME shell_window_test
    COMMAND xvfb-run -a -s "-screen 0 1400x900x24" $<TARGET_FILE:shell_window_test>)
# Strict string checks off: the X11 keymap library trips them (see the screenshot test).
set_tests_properties(shell_window_test PROPERTIES
    LABELS shell-menus
    TIMEOUT 300
    ENVIRONMENT "ZV_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZV_BUILD_DIR=${PROJECT_BINARY_DIR};QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_stack_use_after_return=0")
