# The OF INTEREST section: its controller with the two screens, the source-list items and
# their menus, the filter side bar, the manager window and the value transformers; the
# update and index robots with their matching, and the utilities that add and remove entries.
target_sources(zvofinterest PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestChartSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestListSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestReleaseSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestSourceGroupItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestSourceMenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestFilterBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestFilterCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestFilterController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestIndexRobot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestManagerController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestMatcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestMenus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestPlayedTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestRobot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestScheduler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestScreens.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestUtils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ofinterest.qrc
)
