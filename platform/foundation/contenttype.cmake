# content types of files
target_sources(zvfoundation PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ContentType.cpp
)
