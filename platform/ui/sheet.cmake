# sheets: dialogs modal to one window, placed on its sheet edge
target_sources(zvui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Sheet.cpp)
