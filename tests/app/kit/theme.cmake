# Theme, indicator dots and the root view of content screens.
zv_add_test(kit_theme_test LABEL kit
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ThemeTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVViewTest.cpp
    LIBS zvkit)
