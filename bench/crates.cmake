# Uploading a crate of 300 tracks to the sample store's cart, against the curl tool replaying
# the same request sequence in one process.
add_executable(bench_crates ${CMAKE_CURRENT_LIST_DIR}/crates/CrateUploadBench.cpp)
target_link_libraries(bench_crates PRIVATE zvcrates zvshell benchmark::benchmark Qt6::Widgets)
target_compile_definitions(bench_crates PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Opening a crate of 10,000 entries on the crate screen (lists filled, sorted, totalled)
# against one SQLite query reading the same entries.
find_package(SQLite3 QUIET)
add_executable(bench_crates_open ${CMAKE_CURRENT_LIST_DIR}/crates/CrateOpenBench.cpp)
target_link_libraries(bench_crates_open PRIVATE zvcrates zvshell benchmark::benchmark
                      Qt6::Widgets)
if(SQLite3_FOUND)
    target_link_libraries(bench_crates_open PRIVATE SQLite::SQLite3)
else()
    pkg_check_modules(BENCH_CRATES_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
    target_link_libraries(bench_crates_open PRIVATE PkgConfig::BENCH_CRATES_SQLITE3)
endif()
