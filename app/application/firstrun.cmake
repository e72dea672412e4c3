# The windows of the first run and the information windows: the about window and the
# mailing-list prompt. The welcome page and the help book are in the web module (app/web).
target_sources(zvapplication PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVAboutWindowController.cpp
)
