# The item table over 100,000 tracks (fill, sort both ways, 50 painted pages of scrolling,
# select all and copy), against a bare QTableView over a plain table model, and the sort against
# a bare std::stable_sort of the same keys read beforehand, in the same run.
add_executable(bench_tables ${CMAKE_CURRENT_LIST_DIR}/tables/TableBenchmark.cpp)
target_link_libraries(bench_tables PRIVATE zvkit benchmark::benchmark Qt6::Widgets)
