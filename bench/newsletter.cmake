# Opening a 3 MB saved newsletter as the application does against a bare web view loading
# the same HTML from a file, both to the page loaded and laid out in full.
add_executable(bench_newsletter ${CMAKE_CURRENT_LIST_DIR}/newsletter/NewsletterOpenBenchmark.cpp)
target_link_libraries(bench_newsletter PRIVATE zvapplication zvresources zvweb
    benchmark::benchmark)
target_compile_definitions(bench_newsletter PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
