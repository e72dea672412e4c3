# Content controller base, bottom-bar summary and the source list.
find_package(Qt6 REQUIRED COMPONENTS Svg)
target_sources(zvshell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AppControllerInterface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceListCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceListContentProvider.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceListView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBottomBarSummary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlaceholderController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shellcontrollers.qrc
)
target_link_libraries(zvshell PUBLIC Qt6::Svg)
