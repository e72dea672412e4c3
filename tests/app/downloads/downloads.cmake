# The DOWNLOADS group, its controller and the path transformers.
zv_add_test(downloads_test LABEL shell
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadControllerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PathTransformersTest.cpp
    LIBS zvdownloads)

# The naming templates and the item values behind them, and the naming sheet's values,
# colouring and preview without its widgets.
zv_add_test(downloads_namer_test LABEL downloads
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadFileNamerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/AdvancedNamingPreviewTest.cpp
    LIBS zvdownloads Qt6::Test)

# The download engine against the sample store, with the log-in prompt answered through its
# widgets; no Secret Service, so no password is kept between cases.
include(${PROJECT_SOURCE_DIR}/tests/platform/desktop/keyring.cmake)
zv_add_bus_executable(downloads_engine_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVDownloaderTest.cpp
    LIBS zvdownloads Qt6::Test)
zv_add_bus_test(downloads_engine_test TARGET downloads_engine_test LABEL downloads
    NO_SECRET_SERVICE)
# transfers a file the engine's way until it is killed (run by downloads_engine_test)
add_executable(downloads_kill_probe ${CMAKE_CURRENT_LIST_DIR}/DownloadKillProbe.cpp)
target_link_libraries(downloads_kill_probe PRIVATE zvdownloads)
add_dependencies(downloads_engine_test downloads_kill_probe)

# The controller's lists and records against the sample store and a real store file; the
# desktop notices go to the test's own notification service on its private bus.
zv_add_bus_executable(downloads_lists_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DownloadControllerListsTest.cpp
    LIBS zvdownloads Qt6::Test)
zv_add_bus_test(downloads_lists_test TARGET downloads_lists_test LABEL downloads
    NO_SECRET_SERVICE)

# The screens of the three lists against the sample store, drawn by an X server of their own
# (screenshots under screenshots/).
zv_add_xvfb_test(downloads_screens_test LABEL downloads
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DownloadScreensTest.cpp
    LIBS zvdownloads zvplayer Qt6::Test)

# The advanced naming sheet through its widgets, opened from the preferences too
# (screenshots under screenshots/).
zv_add_xvfb_test(downloads_naming_sheet_test LABEL downloads
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AdvancedNamingSheetTest.cpp
    LIBS zvdownloads zvpreferences Qt6::Test)

# Showing files in the file manager, with a fake FileManager1 on the test's own bus.
zv_add_bus_executable(downloads_file_manager_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileManagerTest.cpp
    LIBS zvdesktop Qt6::Test)
zv_add_bus_test(downloads_file_manager_test TARGET downloads_file_manager_test LABEL downloads
    NO_SECRET_SERVICE)
