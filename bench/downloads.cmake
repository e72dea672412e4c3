# Twenty bought files of 10 MB from the sample store through the download engine, four at a
# time, as a user starts them from the list (each release asked for first), against the curl
# command-line tool fetching the same URLs four at a time; every file checked byte for byte.
add_executable(bench_downloads ${CMAKE_CURRENT_LIST_DIR}/downloads/DownloadBench.cpp)
target_link_libraries(bench_downloads PRIVATE zvdownloads benchmark::benchmark Qt6::Widgets)
target_compile_definitions(bench_downloads PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Repainting the Available table of 10,000 downloads, 20 transferring, against a bare
# QTableView painting the same rows' texts.
add_executable(bench_downloads_table ${CMAKE_CURRENT_LIST_DIR}/downloads/DownloadTableBench.cpp)
target_link_libraries(bench_downloads_table PRIVATE zvdownloads benchmark::benchmark Qt6::Widgets)
