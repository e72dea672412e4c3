# The releases-of-interest filter (an entry and a search text over 10,000 stored releases),
# against one SQL query over plain tables of the same data in SQLite.
add_executable(bench_ofinterest_filter
    ${CMAKE_CURRENT_LIST_DIR}/ofinterestfilter/OfInterestFilterBench.cpp)
target_link_libraries(bench_ofinterest_filter PRIVATE zvofinterest benchmark::benchmark)
find_package(SQLite3 QUIET)
if(SQLite3_FOUND)
    target_link_libraries(bench_ofinterest_filter PRIVATE SQLite::SQLite3)
else()
    pkg_check_modules(BENCH_OFINTEREST_FILTER_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
    target_link_libraries(bench_ofinterest_filter PRIVATE PkgConfig::BENCH_OFINTEREST_FILTER_SQLITE3)
endif()
