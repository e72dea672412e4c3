# The crate-sharing client against the sample store's stand-in of the service.
zv_add_test(crates_sharing_client_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QFAccessorTest.cpp
    LIBS zvcratesharing)

# Crate files: export and import against the sample store, on a private bus whose file
# manager is the test's own.
include(${PROJECT_SOURCE_DIR}/tests/platform/desktop/keyring.cmake)
zv_add_bus_executable(crates_files_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateFilesTest.cpp
    LIBS zvcrates zvshell)
zv_add_bus_test(crates_files_test TARGET crates_files_test LABEL crates NO_SECRET_SERVICE)

# Sharing a crate through the stand-in, also with a local time zone east of UTC.
zv_add_test(crates_share_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateShareTest.cpp
    LIBS zvcrates zvshell Qt6::Test)
add_test(NAME crates_share_tokyo_test COMMAND crates_share_test)
set_tests_properties(crates_share_tokyo_test PROPERTIES
    LABELS crates TIMEOUT 300 ENVIRONMENT "${ZV_TEST_ENVIRONMENT};TZ=Asia/Tokyo")

# The summary views, the format cell and the crate file and sharing sheets, drawn by a real X
# server and saved under screenshots/.
zv_add_xvfb_test(crates_summary_screenshot_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateSummaryScreenshotTest.cpp
    LIBS zvcrates zvplayer zvbrowser zvshell)
