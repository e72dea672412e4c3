include_guard(GLOBAL)

# zv_add_journey(<name> [TIMEOUT <seconds>])
# Registers the journey tests/journeys/<name>.py as the CTest test journey_<name> under the label
# "journeys". It starts the built zarvel itself, with an X server, a session bus, a keyring and a
# sample store of its own, so journeys run side by side and need no lock.
function(zv_add_journey name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.py)
    if(NOT EXISTS ${script})
        message(FATAL_ERROR "zv_add_journey: no journey ${script}")
    endif()
    add_test(NAME journey_${name} COMMAND /usr/bin/python3 ${script})
    set_tests_properties(journey_${name} PROPERTIES
        LABELS journeys
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT
            "${ZV_TEST_ENVIRONMENT};ZARVEL_EXECUTABLE=$<TARGET_FILE:zarvel>;ZV_JOURNEY_NAME=${name};PYTHONDONTWRITEBYTECODE=1")
endfunction()
