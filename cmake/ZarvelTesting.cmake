# zv_add_test(<name> LABEL <area> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per call, linked with the shared test main (tests/support),
# registered with CTest under the area's label.
find_package(GTest REQUIRED)

# What every test runs with: the source and build folders, one GStreamer plugin registry in
# the build folder (instead of one per user, rebuilt by tests running side by side), and
# preview audio into a clocked fakesink, so that no test needs a sound device.
set(ZV_TEST_ENVIRONMENT
    "ZV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "ZV_BUILD_DIR=${PROJECT_BINARY_DIR}"
    "GST_REGISTRY=${PROJECT_BINARY_DIR}/gstreamer-registry.bin"
    "ZV_AUDIO_SINK=fakesink sync=true")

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
        ENVIRONMENT "${ZV_TEST_ENVIRONMENT}")
endfunction()
