# A chart of 100 tracks and a search of 1,000 results through the area accessors from the
# sample store, against the curl command-line tool fetching the same bytes.
add_executable(bench_accessors ${CMAKE_CURRENT_LIST_DIR}/accessors/AccessorBench.cpp)
target_link_libraries(bench_accessors PRIVATE Trackmoor benchmark::benchmark Qt6::Core)
target_compile_definitions(bench_accessors PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
