# The Last.fm client against the sample store's stand-in.
zv_add_test(browser_lastfm_test LABEL browser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LFMAccessorTest.cpp
    LIBS zvlastfm Qt6::Test)

# The artist and label pages, their header, information and biography views, with their
# screenshots; without the web module, which none of them needs.
zv_add_xvfb_test(browser_artist_test LABEL browser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ArtistPagesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ScopeBarTest.cpp
    LIBS zvbrowser zvplayer zvcrates zvofinterest Qt6::Test)
