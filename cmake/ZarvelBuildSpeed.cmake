# Compiler settings of the sanitizer build (CI's) that decide how long a clean build takes. Most
# of its compile time is code generation and debug information for large sources, the test
# sources above all, so the defaults trim both where nothing is lost:
#
# ZV_SANITIZER_DEBUG_INFO  "lines" (default): -g1, function names and line tables, inlined
#     frames included; all a sanitizer report or a crash's stack needs. "full": -g, for stepping
#     through the Asan build with local variables (the Debug build always has -g).
# ZV_OPTIMIZE_TESTS  OFF (default): the tests' own sources (everything under tests/) compile
#     at -O0 in the Asan build; the product's libraries stay at -O1, so the tests still run the
#     optimised code they test, and fast. ON: tests compile with the product's flags.
set(ZV_SANITIZER_DEBUG_INFO lines CACHE STRING
    "Debug information of the Asan build: lines (-g1) or full (-g)")
set_property(CACHE ZV_SANITIZER_DEBUG_INFO PROPERTY STRINGS lines full)
option(ZV_OPTIMIZE_TESTS "Compile the tests with the product's optimisation in the Asan build" OFF)

if(ZV_SANITIZER_DEBUG_INFO STREQUAL "lines")
    set(ZV_SANITIZER_DEBUG_FLAG -g1)
elseif(ZV_SANITIZER_DEBUG_INFO STREQUAL "full")
    set(ZV_SANITIZER_DEBUG_FLAG -g)
else()
    message(FATAL_ERROR "ZV_SANITIZER_DEBUG_INFO must be lines or full, not '${ZV_SANITIZER_DEBUG_INFO}'")
endif()

# Options every test source compiles with (after the build type's flags, so they win).
if(ZV_OPTIMIZE_TESTS)
    set(ZV_TEST_COMPILE_OPTIONS "")
else()
    set(ZV_TEST_COMPILE_OPTIONS $<$<CONFIG:Asan>:-O0>)
endif()

# zv_test_compile_options()
# Called once at the top of tests/: every target defined below it gets ZV_TEST_COMPILE_OPTIONS.
macro(zv_test_compile_options)
    add_compile_options(${ZV_TEST_COMPILE_OPTIONS})
endmacro()
