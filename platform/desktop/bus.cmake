# the single running instance, desktop notifications and the media-player interfaces, over
# the session bus
target_sources(zvdesktop PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DesktopNotifier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayerService.cpp
)
target_link_libraries(zvdesktop PUBLIC Qt6::DBus)
# the count on the launcher icon
target_sources(zvdesktop PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LauncherBadge.cpp)
# the desktop's layout of the title-bar buttons, from the settings portal
target_sources(zvdesktop PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WindowButtonLayout.cpp)
