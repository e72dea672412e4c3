# The main window's frame, drawn by a real X server (Xvfb): bars, buttons, sheets, keys.
zv_add_xvfb_test(shell_window_test LABEL shell-menus
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowTest.cpp
    LIBS zvshell Qt6::Test)
