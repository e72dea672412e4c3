# The OF INTEREST group of the source list, its controller and its value transformers.
target_sources(zvofinterest PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OfInterestResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestPlayedTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestTransformer.cpp
)
