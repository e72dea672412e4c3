# What URLs of the application's scheme and store web links name.
target_sources(zvshell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVURLAdditions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVWorkspace.cpp
)
