# System-wide hot keys against a real X server (Xvfb), pressed with xdotool; and without one.
zv_add_xvfb_test(desktop_hotkeys_test LABEL platform
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlobalHotKeysTest.cpp
    LIBS zvdesktop
    SCREEN 640x480x24)
# A platform test the menus' label runs too.
set_property(TEST desktop_hotkeys_test APPEND PROPERTY LABELS shell-menus)
add_test(NAME desktop_hotkeys_no_display_test COMMAND desktop_hotkeys_test
    --gtest_filter=GlobalHotKeysWithoutX11.*)
set_tests_properties(desktop_hotkeys_no_display_test PROPERTIES
    LABELS "platform;shell-menus" TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
