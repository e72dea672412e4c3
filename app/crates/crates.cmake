# The CRATES group of the source list and its controller.
target_sources(zvcrates PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CratesLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateUtils.cpp
)
