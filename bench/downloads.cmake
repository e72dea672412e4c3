# Twenty bought files of 10 MB from the sample store through the download engine, four at a
# time, against the curl command-line tool fetching the same URLs four at a time.
add_executable(bench_downloads ${CMAKE_CURRENT_LIST_DIR}/downloads/DownloadBench.cpp)
target_link_libraries(bench_downloads PRIVATE zvdownloads benchmark::benchmark Qt6::Widgets)
target_compile_definitions(bench_downloads PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
