# Theme, indicator dots, spinner and the root view of content screens.
find_package(Qt6 REQUIRED COMPONENTS Svg)
target_sources(zvkit PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ImageNamed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SvgImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KitResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVIndicatorImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerControlView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVProgressIndicator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVSearchControlView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTheme.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kittheme.qrc
)
target_link_libraries(zvkit PUBLIC zvui Qt6::Svg)
