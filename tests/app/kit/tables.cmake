# Item tables, their cells, the kit's services and the value transformers; "kit" selects
# them along with the rest of the kit. Dates are checked in a zone with summer time.
zv_add_test(kit_tables_test LABEL kit-tables
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CellsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FormattingTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KitServicesTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TableViewTest.cpp
    LIBS zvkit zvplayer Qt6::Test)
set_tests_properties(kit_tables_test PROPERTIES
    LABELS "kit;kit-tables"
    ENVIRONMENT "ZV_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZV_BUILD_DIR=${PROJECT_BINARY_DIR};TZ=Europe/Berlin")

# The tables drawn by a real X server (Xvfb), saved under screenshots/.
add_executable(kit_tables_screenshot_test ${CMAKE_CURRENT_LIST_DIR}/TableScreenshotTest.cpp)
target_link_libraries(kit_tables_screenshot_test PRIVATE zvtestsupport GTest::gtest GTest::gmock
    zvkit Qt6::Test)
add_test(NAME kit_tables_screenshot_test
    COMMAND xvfb-run -a -s "-screen 0 1400x900x24" $<TARGET_FILE:kit_tables_screenshot_test>)
# The X11 keymap library trips the sanitizer's strict string checks (see the start-up test).
set_tests_properties(kit_tables_screenshot_test PROPERTIES
    LABELS "kit;kit-tables"
    TIMEOUT 300
    ENVIRONMENT "ZV_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZV_BUILD_DIR=${PROJECT_BINARY_DIR};QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_stack_use_after_return=0")
