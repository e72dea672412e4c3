# Theme, indicator dots and the root view of content screens.
zv_add_test(kit_theme_test LABEL kit
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ThemeTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVViewTest.cpp
    LIBS zvkit)
# In a process of its own: the root view's background and stretched images start no thread.
zv_add_test(kit_painting_thread_test LABEL kit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PaintingThreadTest.cpp
    LIBS zvkit)
