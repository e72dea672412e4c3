# The tracks list filled with 1,000, 10,000 and 100,000 tracks of the sample store (setTracks to
# the first painted page, all columns and tints on) against a bare QTableView over the same
# rows' texts, in the same run.
add_executable(bench_lists ${CMAKE_CURRENT_LIST_DIR}/lists/TracksListBenchmark.cpp)
target_link_libraries(bench_lists PRIVATE zvbrowser benchmark::benchmark Qt6::Widgets)
target_compile_definitions(bench_lists PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
