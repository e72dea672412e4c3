# The main window's frame: title and bottom bars, its own buttons, background views; the keys
# that move the focus and close the other windows.
target_sources(zvshell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVDetailViews.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVKeyboardNavigation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVWindowBars.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVWindowTitleBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shellwindow.qrc
)
