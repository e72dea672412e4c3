# property lists, keyed archives and user defaults
add_executable(zv_defaults_tool ${CMAKE_CURRENT_LIST_DIR}/DefaultsTool.cpp)
target_link_libraries(zv_defaults_tool PRIVATE zvfoundation)

zv_add_test(foundation_archive_test LABEL platform
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/PropertyListTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KeyedArchiveTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/UserDefaultsTest.cpp
    LIBS zvfoundation)
add_dependencies(foundation_archive_test zv_defaults_tool)
target_compile_definitions(foundation_archive_test PRIVATE
    ZV_DEFAULTS_TOOL="$<TARGET_FILE:zv_defaults_tool>")
