# Rendering the artist information page (50 events, 10 similar artists) against a bare web
# view loading the same final HTML.
add_executable(bench_artist_info ${CMAKE_CURRENT_LIST_DIR}/artist/ArtistInfoBenchmark.cpp)
target_link_libraries(bench_artist_info PRIVATE zvbrowser zvweb benchmark::benchmark)

# The memory of the artist's Info opened and closed (the process tree, with the web engine's
# processes) against a bare web view showing the same HTML, each side a program of its own.
add_executable(artist_info_memory_probe ${CMAKE_CURRENT_LIST_DIR}/artist/ArtistInfoMemoryProbe.cpp)
target_link_libraries(artist_info_memory_probe PRIVATE zvbrowser zvweb)
add_executable(bench_artist_info_memory ${CMAKE_CURRENT_LIST_DIR}/artist/ArtistInfoMemoryBench.cpp)
target_link_libraries(bench_artist_info_memory PRIVATE benchmark::benchmark Qt6::Core)
target_compile_definitions(bench_artist_info_memory PRIVATE
    ZV_INFO_PROBE="$<TARGET_FILE:artist_info_memory_probe>")
add_dependencies(bench_artist_info_memory artist_info_memory_probe)
