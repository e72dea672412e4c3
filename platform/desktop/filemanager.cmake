# showing files in the file manager (org.freedesktop.FileManager1), else their folder; the
# desktop's helper programs (xdg-open, xdg-email), run without waiting
target_sources(zvdesktop PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DesktopLauncher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileManager.cpp
)
target_link_libraries(zvdesktop PUBLIC Qt6::DBus Qt6::Gui)
