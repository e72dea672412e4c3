# The store search page collecting 200 results (eight pages of the 1,000-result text on a
# store of 100,000 tracks) against the curl command-line tool fetching the same eight URLs.
add_executable(bench_search ${CMAKE_CURRENT_LIST_DIR}/search/SearchPageBenchmark.cpp)
target_link_libraries(bench_search PRIVATE zvbrowser benchmark::benchmark Qt6::Widgets)
target_compile_definitions(bench_search PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
