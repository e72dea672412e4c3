# The object store against the same statements run directly on SQLite: one save of
# 10,000 inserted objects, and fetching each of them by identifier through a template.
find_package(SQLite3 QUIET)
add_executable(bench_objectstore ${CMAKE_CURRENT_LIST_DIR}/objectstore/ObjectStoreBench.cpp)
target_link_libraries(bench_objectstore PRIVATE zvobjectstore zvfoundation benchmark::benchmark
                      Qt6::Core)
if(SQLite3_FOUND)
    target_link_libraries(bench_objectstore PRIVATE SQLite::SQLite3)
else()
    pkg_check_modules(BENCH_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
    target_link_libraries(bench_objectstore PRIVATE PkgConfig::BENCH_SQLITE3)
endif()
