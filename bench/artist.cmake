# Rendering the artist information page (50 events, 10 similar artists) against a bare web
# view loading the same final HTML.
add_executable(bench_artist_info ${CMAKE_CURRENT_LIST_DIR}/artist/ArtistInfoBenchmark.cpp)
target_link_libraries(bench_artist_info PRIVATE zvbrowser zvweb benchmark::benchmark)
