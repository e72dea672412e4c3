# the single instance and desktop notifications, each binary on a private session bus

# A later launch of the program, run by the tests as a child process.
add_executable(desktop_bus_second_launch ${CMAKE_CURRENT_LIST_DIR}/SecondLaunch.cpp)
target_link_libraries(desktop_bus_second_launch PRIVATE zvdesktop Qt6::Core Qt6::DBus)

zv_add_bus_executable(desktop_single_instance_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceTest.cpp
    LIBS zvdesktop)
target_compile_definitions(desktop_single_instance_test PRIVATE
    ZV_SECOND_LAUNCH="$<TARGET_FILE:desktop_bus_second_launch>")
add_dependencies(desktop_single_instance_test desktop_bus_second_launch)
zv_add_bus_test(desktop_single_instance_test TARGET desktop_single_instance_test LABEL platform)

# The notification service is the test's own; the bus has no service directories, so
# nothing else can answer (or be started) under that name.
zv_add_bus_executable(desktop_notifier_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/DesktopNotifierTest.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/FakeNotificationService.h
    LIBS zvdesktop)
zv_add_bus_test(desktop_notifier_test TARGET desktop_notifier_test LABEL platform
    NO_SECRET_SERVICE)

zv_add_bus_executable(desktop_bus_unavailable_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopBusUnavailableTest.cpp
    LIBS zvdesktop)
target_compile_definitions(desktop_bus_unavailable_test PRIVATE
    ZV_SECOND_LAUNCH="$<TARGET_FILE:desktop_bus_second_launch>")
add_dependencies(desktop_bus_unavailable_test desktop_bus_second_launch)
zv_add_bus_test(desktop_bus_no_bus_test TARGET desktop_bus_unavailable_test LABEL platform NO_BUS)

# The media-player interfaces, driven by dbus-send on a bus of their own.
zv_add_bus_executable(desktop_media_player_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MediaPlayerServiceTest.cpp
    LIBS zvdesktop)
zv_add_bus_test(desktop_media_player_test TARGET desktop_media_player_test LABEL platform
    NO_SECRET_SERVICE)

# The desktop's title-bar button layout, from a settings portal of the test's own.
zv_add_bus_executable(desktop_button_layout_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopButtonLayoutTest.cpp
    LIBS zvdesktop)
zv_add_bus_test(desktop_button_layout_test TARGET desktop_button_layout_test LABEL platform
    NO_SECRET_SERVICE)
