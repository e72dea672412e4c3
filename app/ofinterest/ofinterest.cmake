# The OF INTEREST group of the source list, its controller and its value transformers; the
# update and index robots with their matching, and the utilities that add and remove entries.
target_sources(zvofinterest PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestIndexRobot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestMatcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestPlayedTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestRobot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestUtils.cpp
)
