# What the application knows of the store's items: purchase rules, states, relevance; the
# entries every item list's row menu begins with; the names of the player's notifications,
# which every list observes.
target_sources(zvshell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/UnviewedTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVItemMenuEntries.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVItemState.cpp
)
