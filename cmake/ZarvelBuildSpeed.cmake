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

# ZV_UNITY_BUILD  ON (default): every library compiles as a few "unity" sources, each of which
#     includes up to ZV_UNITY_BATCH_SIZE of the library's sources, so the Qt and standard headers
#     that every source starts with are parsed once per batch instead of once per source. Test
#     executables of several sources are batched alike; those of one source gain nothing and
#     are left as they are. A source whose file-local names (anonymous namespaces, statics)
#     clash with another's is renamed; a source that cannot share its unit at all is marked with
#     the source property SKIP_UNITY_BUILD_INCLUSION and compiles alone.
#     A source with a file-scope "using namespace" goes last in its batch, so the directive never
#     reaches another source's code.
option(ZV_UNITY_BUILD "Compile each library as batches of its sources (unity build)" ON)
set(ZV_UNITY_BATCH_SIZE 32 CACHE STRING "Sources per unity batch")

# zv_unity_build(<directory>)
# Called once, at the end of the top-level CMakeLists: batches the sources of every library and
# multi-source executable defined in <directory> and below it, so libraries added later are
# covered without a line of their own.
function(zv_unity_build directory)
    if(NOT ZV_UNITY_BUILD)
        return()
    endif()
    # A source that two targets of one folder share has one set of properties for both: it
    # compiles alone in each.
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    set(seen "")
    set(shared "")
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        if(sources)
            get_target_property(source_dir ${target} SOURCE_DIR)
            foreach(source IN LISTS sources)
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE
                    OUTPUT_VARIABLE path)
                if(path IN_LIST seen)
                    list(APPEND shared ${path})
                endif()
                list(APPEND seen ${path})
            endforeach()
        endif()
    endforeach()
    foreach(target IN LISTS targets)
        _zv_unity_build_target(${target} "${shared}")
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        zv_unity_build(${subdirectory})
    endforeach()
endfunction()

# Puts the C++ sources of <target> in groups of at most ZV_UNITY_BATCH_SIZE. A source that
# opens a namespace for the rest of its file ("using namespace" at file scope) goes last in its
# group, and shares the group only with sources that open the same namespaces, so no directive
# reaches code written without it. A group of one source is left out (the source compiles alone).
function(_zv_unity_build_target target shared)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        return()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(plain "")
    set(leaking "")
    set(keys "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
        get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
        if(skip OR NOT EXISTS ${path} OR path IN_LIST shared)
            continue()
        endif()
        file(STRINGS ${path} directives REGEX "^using namespace ")
        if(directives)
            list(SORT directives)
            string(MAKE_C_IDENTIFIER "${directives}" key)
            list(APPEND leaking ${path})
            list(APPEND keys ${key})
            list(APPEND _zv_leaking_${key} ${path})
        else()
            list(APPEND plain ${path})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES keys)

    # The leaking sources first, one group per batch of the same directives; then each plain
    # source joins the smallest group, opening new groups while the batch size asks for more.
    set(groups 0)
    foreach(key IN LISTS keys)
        set(filled ${ZV_UNITY_BATCH_SIZE})
        foreach(path IN LISTS _zv_leaking_${key})
            if(filled EQUAL ZV_UNITY_BATCH_SIZE)
                set(group ${groups})
                math(EXPR groups "${groups} + 1")
                set(_zv_group_${group} "")
                set(_zv_tail_${group} "")
                set(filled 0)
            endif()
            list(APPEND _zv_tail_${group} ${path})
            math(EXPR filled "${filled} + 1")
        endforeach()
    endforeach()
    list(LENGTH plain plain_count)
    list(LENGTH leaking leaking_count)
    math(EXPR wanted "(${plain_count} + ${leaking_count} + ${ZV_UNITY_BATCH_SIZE} - 1) / ${ZV_UNITY_BATCH_SIZE}")
    while(groups LESS wanted)
        set(_zv_group_${groups} "")
        set(_zv_tail_${groups} "")
        math(EXPR groups "${groups} + 1")
    endwhile()
    if(groups EQUAL 0)
        return()
    endif()
    math(EXPR last "${groups} - 1")
    foreach(path IN LISTS plain)
        set(smallest 0)
        set(smallest_size 1000000)
        foreach(group RANGE ${last})
            list(LENGTH _zv_group_${group} size)
            list(LENGTH _zv_tail_${group} tail)
            math(EXPR size "${size} + ${tail}")
            if(size LESS smallest_size)
                set(smallest ${group})
                set(smallest_size ${size})
            endif()
        endforeach()
        list(APPEND _zv_group_${smallest} ${path})
    endforeach()

    # CMake writes a group's sources in the target's order: plain ones first, leaking ones last.
    set(ordered "")
    set(grouped "")
    foreach(group RANGE ${last})
        set(members ${_zv_group_${group}} ${_zv_tail_${group}})
        list(LENGTH members size)
        if(size LESS 2)
            continue()
        endif()
        set_source_files_properties(${members} TARGET_DIRECTORY ${target}
            PROPERTIES UNITY_GROUP ${target}_${group})
        list(APPEND grouped ${members})
    endforeach()
    if(NOT grouped)
        return()
    endif()
    set(others "")
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
        if(NOT path IN_LIST leaking)
            list(APPEND others ${source})
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES
        SOURCES "${others};${leaking}"
        UNITY_BUILD ON
        UNITY_BUILD_MODE GROUP)
    # GoogleTest's tests derive from their fixture, which a test source keeps in an anonymous
    # namespace. GCC flags that ("uses the anonymous namespace") in any file but the main one,
    # which a batched source never is; each test source is still compiled once, so there is no
    # second definition the warning could be about.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${source_dir} in_project)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source_dir})
    if(in_project AND relative MATCHES "^tests(/|$)")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
