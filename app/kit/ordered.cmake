# ordered dictionary
target_sources(zvkit PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/OrderedDictionary.cpp
)
