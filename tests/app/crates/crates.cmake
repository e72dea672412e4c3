# The CRATES group and its crate rows against a real store file.
zv_add_test(crates_source_items_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateSourceItemsTest.cpp
    LIBS zvcrates zvshell)

# The crate screen through its real widgets, with the sample store behind the robot.
zv_add_test(crates_screen_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateScreenTest.cpp
    LIBS zvcrates zvshell)

# The crate commands: new, delete, clear, remove, move, drops and the row order.
zv_add_test(crates_editing_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateEditingTest.cpp
    LIBS zvcrates zvshell)

# The check-out from the crate screen and the crate tasks, against the sample store.
zv_add_test(crates_checkout_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateCheckOutTest.cpp
    LIBS zvcrates zvshell)

# The crate screen, its upload sheet and a crate row's menu drawn by a real X server, saved
# under screenshots/; the playback repaint, which only a real window paints; the crate rows'
# menus used by real clicks.
zv_add_xvfb_test(crates_screen_screenshot_test LABEL crates
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CrateScreenScreenshotTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CrateRowMenuInputTest.cpp
    LIBS zvcrates zvplayer zvbrowser zvshell)
