# Choosing a cover for a 200-file album in the artwork tagger, against a mutagen script.
add_executable(bench_artwork_tagger ${CMAKE_CURRENT_LIST_DIR}/tagger/TaggerChoiceBench.cpp)
target_link_libraries(bench_artwork_tagger PRIVATE zvartworktagger zvtagfiles benchmark::benchmark
    Qt6::Core Qt6::Gui Qt6::Widgets)
target_compile_definitions(bench_artwork_tagger PRIVATE
    ZV_BENCH_SCRIPT_DIR="${CMAKE_CURRENT_LIST_DIR}/artwork")
