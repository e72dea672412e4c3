# Shared extensions: the application-support folder, view orderings, reflected images and the
# placement of windows opened at the pointer.
target_sources(zvkit PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ApplicationSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KitLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReflectedImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ViewOrdering.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.cpp
)
