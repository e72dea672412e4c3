# showing files in the file manager (org.freedesktop.FileManager1), else their folder
target_sources(zvdesktop PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FileManager.cpp
)
target_link_libraries(zvdesktop PUBLIC Qt6::DBus Qt6::Gui)
