# The catalogue's lists, detail panes, filter bar and "Users Also Bought" panel. They hand
# tracks to the player and items to the crates through the services (ZVServices).
target_sources(zvbrowser PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ListResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVChartDetailController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVFlowLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVGlowEffect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVItemDetailController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVItemListController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVListSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestFlagTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVReleaseDetailController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVReleasesController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTracksController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVUsersBoughtController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVUsersBoughtHeaderView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVUsersBoughtReleaseView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVSearchBarController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVLabelsController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVLabelController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVLabelPage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVChartsController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lists.qrc
)
