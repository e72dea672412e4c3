# The tabbed browser, its source row and the library's images.
target_sources(zvbrowser PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BrowserResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBrowserController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBrowserControls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBrowserItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBrowserTabContainerView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBrowserTabStyle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVEchofindController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBrowserSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBrowserSpacerView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVSearchController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVSectionController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVWebViews.cpp
    ${CMAKE_CURRENT_LIST_DIR}/browser.qrc
)
