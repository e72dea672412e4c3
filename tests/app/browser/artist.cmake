# The Last.fm client against the sample store's stand-in.
zv_add_test(browser_lastfm_test LABEL browser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LFMAccessorTest.cpp
    LIBS zvlastfm Qt6::Test)

