# What the application knows of the store's items: purchase rules, states, relevance.
target_sources(zvshell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/UnviewedTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVItemState.cpp
)
