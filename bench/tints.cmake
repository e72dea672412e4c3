# The row tints of one screen of a long list (in a crate, bought, can be bought) against one
# SQL query answering the same flags on the same store file.
find_package(SQLite3 QUIET)
add_executable(bench_tints ${CMAKE_CURRENT_LIST_DIR}/tints/TintsBench.cpp)
target_link_libraries(bench_tints PRIVATE zvcrates zvshell benchmark::benchmark Qt6::Core)
if(SQLite3_FOUND)
    target_link_libraries(bench_tints PRIVATE SQLite::SQLite3)
else()
    pkg_check_modules(BENCH_TINTS_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
    target_link_libraries(bench_tints PRIVATE PkgConfig::BENCH_TINTS_SQLITE3)
endif()
