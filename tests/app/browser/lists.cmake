# The catalogue's lists, panes, filter bar and "Users Also Bought" panel, against the sample
# store and a real store file, the player's samples going to fakesink.
zv_add_test(browser_lists_test LABEL browser
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVCatalogueListsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVDetailPanesTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVSearchBarControllerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVTracksControllerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVUsersBoughtControllerTest.cpp
    LIBS zvbrowser zvplayer zvcrates Qt6::Test)

zv_add_xvfb_test(browser_lists_screenshot_test LABEL browser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListsScreenshotTest.cpp
    LIBS zvbrowser zvplayer zvcrates Qt6::Test)
