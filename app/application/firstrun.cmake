# The windows of the first run and the information windows: the welcome page and the help
# book (hosted web views of our own pages), the about window, the mailing-list prompt.
target_sources(zvapplication PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVAboutWindowController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVHelpController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVLocalWebPage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVWelcomeController.cpp
)
target_link_libraries(zvapplication PUBLIC Qt6::WebEngineWidgets Qt6::WebChannel)
