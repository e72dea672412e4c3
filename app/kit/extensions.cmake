# Shared extensions: the application-support folder, view orderings, reflected images, the
# placement of windows opened at the pointer, and names in menu items and file names.
target_sources(zvkit PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ApplicationSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KitLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NamesInPlace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReflectedImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ViewOrdering.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.cpp
)
