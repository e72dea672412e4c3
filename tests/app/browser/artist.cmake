# The Last.fm client against the sample store's stand-in.
zv_add_test(browser_lastfm_test LABEL browser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LFMAccessorTest.cpp
    LIBS zvlastfm Qt6::Test)

# The artist and label pages, their header, information and biography views, with their
# screenshots. The web engine's own teardown trips the same two checks as in browser_web_test.
zv_add_xvfb_test(browser_artist_test LABEL browser OPENGL
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ArtistPagesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ScopeBarTest.cpp
    LIBS zvbrowser zvplayer zvcrates zvofinterest zvweb Qt6::Test)
set_tests_properties(browser_artist_test PROPERTIES ENVIRONMENT_MODIFICATION
    "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0:detect_leaks=0")
