# Reading a store answer of 1,000 tracks into model objects through the cache, against
# parsing the same bytes with libxml2 alone.
pkg_check_modules(BENCH_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
add_executable(bench_model ${CMAKE_CURRENT_LIST_DIR}/model/ModelParsingBenchmark.cpp)
target_link_libraries(bench_model PRIVATE Trackmoor benchmark::benchmark PkgConfig::BENCH_LIBXML2)
