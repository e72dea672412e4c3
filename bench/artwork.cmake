# Writing a cover into MP3 files, against kid3-cli and a mutagen script.
add_executable(bench_artwork ${CMAKE_CURRENT_LIST_DIR}/artwork/ArtworkBench.cpp)
target_link_libraries(bench_artwork PRIVATE zvartwork zvtagfiles benchmark::benchmark Qt6::Core Qt6::Gui)
target_compile_definitions(bench_artwork PRIVATE
    ZV_BENCH_SCRIPT_DIR="${CMAKE_CURRENT_LIST_DIR}/artwork")
