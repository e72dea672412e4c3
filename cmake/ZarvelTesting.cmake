# Test registration. CTest runs the tests in parallel (scripts/test), so a test that needs
# something only one test can have at a time names it with RESOURCE_LOCK, and CTest runs the
# tests that name the same resource one after another:
#   session-bus   the session bus of the whole run (the dbus-run-session of scripts/test); tests
#                 that start their own bus (zv_add_bus_test) need no lock
#   port-<n>      a fixed loopback port <n> (the sample store and the tests' own servers take
#                 free ports and need none)
# An X server is never shared: zv_add_xvfb_test starts one per test.
find_package(GTest REQUIRED)

# What every test runs with: the source and build folders, one GStreamer plugin registry in
# the build folder (instead of one per user, rebuilt by tests running side by side), and
# preview audio into a clocked fakesink, so that no test needs a sound device.
set(ZV_TEST_ENVIRONMENT
    "ZV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "ZV_BUILD_DIR=${PROJECT_BINARY_DIR}"
    "GST_REGISTRY=${PROJECT_BINARY_DIR}/gstreamer-registry.bin"
    "ZV_AUDIO_SINK=fakesink sync=true")

# zv_add_test(<name> LABEL <area> SOURCES <files...> LIBS <targets...>
#             [TIMEOUT <seconds>] [RESOURCE_LOCK <resources...>])
# One GoogleTest executable per call, linked with the shared test main (tests/support),
# registered with CTest under the area's label.
function(zv_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK" ${ARGN})
    zv_add_test_executable(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    _zv_set_test_properties(${name} "${ARG_LABEL}" "${ARG_TIMEOUT}" "${ARG_RESOURCE_LOCK}")
endfunction()

# zv_add_xvfb_test(<name> LABEL <area> SOURCES <files...> LIBS <targets...>
#                  [SCREEN <width>x<height>x<depth>] [TIMEOUT <seconds>]
#                  [RESOURCE_LOCK <resources...>] [OPENGL])
# As zv_add_test, run on the xcb platform against an X server (Xvfb) of its own, for tests that
# draw windows as a person sees them and save screenshots (screen 1400x900x24 by default).
# Each test's server takes a free display, so these tests run side by side. Widgets draw with
# the raster engine and no OpenGL is set up; OPENGL gives the test the GLX integration, which
# the web engine's views need to composite.
function(zv_add_xvfb_test name)
    cmake_parse_arguments(ARG "OPENGL" "LABEL;TIMEOUT;SCREEN" "SOURCES;LIBS;RESOURCE_LOCK" ${ARGN})
    if(NOT ARG_SCREEN)
        set(ARG_SCREEN 1400x900x24)
    endif()
    zv_add_test_executable(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
    add_test(NAME ${name}
        COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-under-xvfb ${ARG_SCREEN}
            $<TARGET_FILE:${name}>)
    _zv_set_test_properties(${name} "${ARG_LABEL}" "${ARG_TIMEOUT}" "${ARG_RESOURCE_LOCK}")
    if(ARG_OPENGL)
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QT_XCB_GL_INTEGRATION=xcb_glx")
    endif()
endfunction()

# zv_add_test_executable(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest executable with the shared test main, not registered with CTest by itself.
function(zv_add_test_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE zvtestsupport GTest::gtest GTest::gmock ${ARG_LIBS})
    zv_reuse_precompiled_headers(${name} tests)
    zv_skip_precompiled_headers_in_moc(${name})
endfunction()

function(_zv_set_test_properties name label timeout locks)
    if(NOT timeout)
        set(timeout 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${label}"
        TIMEOUT ${timeout}
        ENVIRONMENT "${ZV_TEST_ENVIRONMENT}")
    if(locks)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
endfunction()
