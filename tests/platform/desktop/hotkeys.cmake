# System-wide hot keys against a real X server (Xvfb), pressed with xdotool; and without one.
add_executable(desktop_hotkeys_test ${CMAKE_CURRENT_LIST_DIR}/GlobalHotKeysTest.cpp)
target_link_libraries(desktop_hotkeys_test PRIVATE zvtestsupport GTest::gtest GTest::gmock
    zvdesktop)
add_test(NAME desktop_hotkeys_test
    COMMAND xvfb-run -a -s "-screen 0 640x480x24" $<TARGET_FILE:desktop_hotkeys_test>)
set_tests_properties(desktop_hotkeys_test PROPERTIES
    LABELS "platform;shell-menus"
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_stack_use_after_return=0")
add_test(NAME desktop_hotkeys_no_display_test COMMAND desktop_hotkeys_test
    --gtest_filter=GlobalHotKeysWithoutX11.*)
set_tests_properties(desktop_hotkeys_no_display_test PROPERTIES
    LABELS "platform;shell-menus" TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
