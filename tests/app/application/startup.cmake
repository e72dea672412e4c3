# start-up and quitting against the sample store
zv_add_test(application_startup_test LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupTest.cpp
    LIBS zvapplication zvresources)

# a second launch of the program hands its arguments to the first, on a bus of its own
include(${PROJECT_SOURCE_DIR}/tests/platform/desktop/keyring.cmake)
zv_add_bus_executable(application_second_launch_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecondLaunchTest.cpp
    LIBS zvdesktop zvfoundation Qt6::DBus)
target_compile_definitions(application_second_launch_test PRIVATE
    ZARVEL_EXECUTABLE="$<TARGET_FILE:zarvel>")
add_dependencies(application_second_launch_test zarvel)
zv_add_bus_test(application_second_launch_test TARGET application_second_launch_test LABEL shell)

# the main window drawn by a real X server (Xvfb), saved under screenshots/
add_executable(application_screenshot_test ${CMAKE_CURRENT_LIST_DIR}/MainWindowScreenshotTest.cpp)
target_link_libraries(application_screenshot_test PRIVATE zvtestsupport GTest::gtest GTest::gmock
    zvapplication zvresources)
add_test(NAME application_screenshot_test
    COMMAND xvfb-run -a -s "-screen 0 1400x900x24" $<TARGET_FILE:application_screenshot_test>)
# The X11 keymap library hands strndup strings that are not NUL-terminated within the copied
# length, which the sanitizer's strict string checks report; they are off for this test only.
set_tests_properties(application_screenshot_test PROPERTIES
    LABELS shell
    TIMEOUT 300
    ENVIRONMENT "${ZV_TEST_ENVIRONMENT};QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_stack_use_after_return=0")
