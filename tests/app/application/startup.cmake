# start-up and quitting against the sample store
# (the application controller's notifier is a client of the run's session bus)
zv_add_test(application_startup_test LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/StartupDeferralTest.cpp
    LIBS zvapplication zvresources zvweb
    RESOURCE_LOCK session-bus)
# The test uses nothing of the web module itself, so the linker drops it as not needed and keeps
# none of the application's symbols it takes; the module loaded at run time then finds them
# missing. Export them as the program does.
zv_export_for_module(application_startup_test zvweb)

# the application controller's parts, each against a host of the test's (the media-player
# service is a client of the run's session bus)
zv_add_test(application_parts_test LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppControllerPartsTest.cpp
    LIBS zvapplication zvresources Qt6::Test
    RESOURCE_LOCK session-bus)

# a second launch of the program hands its arguments to the first, on a bus of its own
include(${PROJECT_SOURCE_DIR}/tests/platform/desktop/keyring.cmake)
zv_add_bus_executable(application_second_launch_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecondLaunchTest.cpp
    LIBS zvdesktop zvfoundation Qt6::DBus)
target_compile_definitions(application_second_launch_test PRIVATE
    ZARVEL_EXECUTABLE="$<TARGET_FILE:zarvel>")
add_dependencies(application_second_launch_test zarvel)
zv_add_bus_test(application_second_launch_test TARGET application_second_launch_test LABEL shell)

# the main window drawn by a real X server (Xvfb), saved under screenshots/
zv_add_xvfb_test(application_screenshot_test LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowScreenshotTest.cpp
    LIBS zvapplication zvresources
    RESOURCE_LOCK session-bus)

# menus, dock menu, documents, hot keys, URLs, Services and the update check, under Xvfb
pkg_check_modules(XCB_TEST REQUIRED IMPORTED_TARGET xcb)
zv_add_xvfb_test(application_menus_test LABEL shell-menus
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenusTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ItemTableFixture.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/FakeNotificationService.h
    LIBS zvapplication zvresources Qt6::DBus Qt6::Test PkgConfig::XCB_TEST
    RESOURCE_LOCK session-bus)

# the desktop entry of the packaging
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
add_test(NAME packaging_desktop_entry_test
    COMMAND ${DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/packaging/com.quillfen.zarvel.desktop)
set_tests_properties(packaging_desktop_entry_test PROPERTIES LABELS shell-menus TIMEOUT 60)

# the about window, the mailing-list prompt, the welcome page and saved newsletters, drawn with
# hosted web views by a real X server, against the sample store
zv_add_xvfb_test(application_information_windows_test LABEL shell-windows
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/InformationWindowsTest.cpp
    LIBS zvapplication zvresources zvweb Qt6::Test)
# Web views draw in software here: the X server has no GPU, and the system's GL driver keeps
# allocations the leak checker cannot attribute once it is unloaded.
set_property(TEST application_information_windows_test APPEND PROPERTY ENVIRONMENT
    "QT_QUICK_BACKEND=software" "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")

# the program starts without the web engine, GStreamer or libsecret and can take its web module
add_test(NAME application_web_module_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/web-module-check.sh $<TARGET_FILE:zarvel> $<TARGET_FILE:zvweb>)
set_tests_properties(application_web_module_test PROPERTIES LABELS shell TIMEOUT 60)

# the vector images the build draws ahead against the ones drawn at run time
zv_add_test(application_prerendered_images_test LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrerenderedImagesTest.cpp
    LIBS zvapplication zvresources)
zv_link_prerendered_images(application_prerendered_images_test)

# the keyboard, every screen at a small and a large window size, and the accessibility tree,
# against the sample store under a real X server (screenshots under screenshots/)
zv_add_xvfb_test(application_desktop_use_test LABEL shell-windows
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopUseTest.cpp
    LIBS zvapplication zvresources Qt6::Test
    SCREEN 1920x1200x24 TIMEOUT 600
    RESOURCE_LOCK session-bus)
