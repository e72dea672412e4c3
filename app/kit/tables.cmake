# Item tables: the kit's services interface, the key-path accessor of lists, the player's
# content provider and the pasteboard types of dragged items.
target_sources(zvkit PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVKeyValue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVKitServices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerContentProvider.cpp
)
