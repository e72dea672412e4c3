# Item tables, their cells, the kit's services and the value transformers; "kit" selects
# them along with the rest of the kit. Dates are checked in a zone with summer time.
zv_add_test(kit_tables_test LABEL kit-tables
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CellsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FormattingTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ServicesTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TableViewTest.cpp
    LIBS zvkit zvplayer Qt6::Test)
set_tests_properties(kit_tables_test PROPERTIES
    LABELS "kit;kit-tables"
    ENVIRONMENT "ZV_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZV_BUILD_DIR=${PROJECT_BINARY_DIR};TZ=Europe/Berlin")

# The tables drawn by a real X server (Xvfb), saved under screenshots/.
zv_add_xvfb_test(kit_tables_screenshot_test LABEL kit-tables
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/TableScreenshotTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HeldMenuInputTest.cpp
    LIBS zvkit Qt6::Test)
set_tests_properties(kit_tables_screenshot_test PROPERTIES LABELS "kit;kit-tables")
