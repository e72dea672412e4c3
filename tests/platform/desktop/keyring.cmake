# Tests that talk to the Secret Service, each run on a session bus of its own.
include_guard(GLOBAL)

# zv_add_bus_test(<name> TARGET <executable> LABEL <area> [NO_SECRET_SERVICE | NO_BUS])
# Registers a run of <executable> (made with zv_add_bus_executable) with CTest:
# - by default inside dbus-run-session with the standard session configuration, where
#   the test starts its own gnome-keyring daemon (KeyringSession.h);
# - with NO_SECRET_SERVICE inside dbus-run-session on a bus that has no service
#   directories, so no Secret Service is there or can be started;
# - with NO_BUS pointed at a session bus address where nothing listens.
function(zv_add_bus_test name)
    cmake_parse_arguments(ARG "NO_BUS;NO_SECRET_SERVICE" "TARGET;LABEL;TIMEOUT" "" ${ARGN})
    if(ARG_NO_BUS)
        add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env
            DBUS_SESSION_BUS_ADDRESS=unix:path=${CMAKE_CURRENT_BINARY_DIR}/no-such-bus
            $<TARGET_FILE:${ARG_TARGET}>)
    elseif(ARG_NO_SECRET_SERVICE)
        add_test(NAME ${name} COMMAND dbus-run-session
            --config-file=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/no-secret-service.conf --
            $<TARGET_FILE:${ARG_TARGET}>)
    else()
        add_test(NAME ${name} COMMAND dbus-run-session -- $<TARGET_FILE:${ARG_TARGET}>)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABEL}"
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT
            "${ZV_TEST_ENVIRONMENT};ZV_PRIVATE_SESSION_BUS=1")
endfunction()

# zv_add_bus_executable(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest executable with the shared test main and the keyring helpers, not
# registered by itself (see zv_add_bus_test).
function(zv_add_bus_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE zvkeyringtestsupport zvtestsupport GTest::gtest
        GTest::gmock ${ARG_LIBS})
    zv_reuse_precompiled_headers(${name} tests)
    zv_skip_precompiled_headers_in_moc(${name})
endfunction()
