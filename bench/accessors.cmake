# A chart of 100 tracks and a search of 1,000 results through the area accessors from the
# sample store, against the curl command-line tool fetching the same bytes.
add_executable(bench_accessors ${CMAKE_CURRENT_LIST_DIR}/accessors/AccessorBench.cpp)
pkg_check_modules(BENCH_ACCESSORS_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
target_link_libraries(bench_accessors PRIVATE Trackmoor benchmark::benchmark Qt6::Core
                                               PkgConfig::BENCH_ACCESSORS_LIBXML2)
target_compile_definitions(bench_accessors PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
