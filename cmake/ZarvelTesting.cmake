# zv_add_test(<name> LABEL <area> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per call, linked with the shared test main (tests/support),
# registered with CTest under the area's label.
find_package(GTest REQUIRED)

function(zv_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE zvtestsupport GTest::gtest GTest::gmock ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABEL}"
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "ZV_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZV_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()
