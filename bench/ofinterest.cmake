# The update robot's matching of 100,000 catalogue releases in pages of 100 against 1,000
# watched artists, labels and genres on a real store file, against its floor: look-ups in hash
# tables of the watched entries and one SQLite transaction inserting the matches.
add_executable(bench_ofinterest ${CMAKE_CURRENT_LIST_DIR}/ofinterest/OfInterestBench.cpp)
target_link_libraries(bench_ofinterest PRIVATE zvofinterest benchmark::benchmark)
find_package(SQLite3 QUIET)
if(SQLite3_FOUND)
    target_link_libraries(bench_ofinterest PRIVATE SQLite::SQLite3)
else()
    pkg_check_modules(BENCH_OFINTEREST_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
    target_link_libraries(bench_ofinterest PRIVATE PkgConfig::BENCH_OFINTEREST_SQLITE3)
endif()
