# The crate rules, menus, notices and totals against a real store file, on a private bus
# whose notification service is the test's own.
include(${PROJECT_SOURCE_DIR}/tests/platform/desktop/keyring.cmake)
zv_add_bus_executable(crates_rules_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateUtilsTest.cpp
    LIBS zvcrates zvshell)
zv_add_bus_test(crates_rules_test TARGET crates_rules_test LABEL crates NO_SECRET_SERVICE)
