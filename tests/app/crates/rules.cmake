# The crate rules, menus, notices and totals against a real store file, on a private bus
# whose notification service is the test's own.
include(${PROJECT_SOURCE_DIR}/tests/platform/desktop/keyring.cmake)
zv_add_bus_executable(crates_rules_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateUtilsTest.cpp
    LIBS zvcrates zvshell)
zv_add_bus_test(crates_rules_test TARGET crates_rules_test LABEL crates NO_SECRET_SERVICE)

# The upload of a crate to the sample store's cart.
zv_add_test(crates_upload_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateUploaderTest.cpp
    LIBS zvcrates zvshell)

# The validator robot completing release entries from the sample store.
zv_add_test(crates_validator_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateValidatorRobotTest.cpp
    LIBS zvcrates zvshell)

# The task sheet and the synchronisation of a crate from the sample store's cart.
zv_add_test(crates_sync_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateSyncTest.cpp
    LIBS zvcrates zvshell)

# The sync sheet and its closing dialog drawn by a real X server, saved under screenshots/.
zv_add_xvfb_test(crates_sheets_screenshot_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateSheetsScreenshotTest.cpp
    LIBS zvcrates zvshell)
