# The tabbed browser, its source row and the library's images.
target_sources(zvbrowser PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BrowserResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBrowserController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBrowserSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVSearchController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/browser.qrc
)
