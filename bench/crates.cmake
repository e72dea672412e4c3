# Uploading a crate of 300 tracks to the sample store's cart, against the curl tool replaying
# the same request sequence in one process.
add_executable(bench_crates ${CMAKE_CURRENT_LIST_DIR}/crates/CrateUploadBench.cpp)
target_link_libraries(bench_crates PRIVATE zvcrates zvshell benchmark::benchmark Qt6::Widgets)
target_compile_definitions(bench_crates PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
