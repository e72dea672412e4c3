# The store search page collecting 200 results (eight pages of the 1,000-result text on a
# store of 100,000 tracks) against its floor in the same process: the same eight URLs fetched
# by the HTTP client and parsed by libxml2 alone.
add_executable(bench_search ${CMAKE_CURRENT_LIST_DIR}/search/SearchPageBenchmark.cpp)
pkg_check_modules(BENCH_SEARCH_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
target_link_libraries(bench_search PRIVATE zvbrowser benchmark::benchmark Qt6::Widgets
                                           PkgConfig::BENCH_SEARCH_LIBXML2)
target_compile_definitions(bench_search PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
