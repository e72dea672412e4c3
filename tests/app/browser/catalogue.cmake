# The catalogue pages and the store search page against the sample store, in a zone whose
# clocks go forward at midnight.
zv_add_test(browser_catalogue_test LABEL browser
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVCataloguePagesTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVSearchControllerTest.cpp
    LIBS zvbrowser zvplayer zvcrates zvweb Qt6::Test)
set_property(TEST browser_catalogue_test APPEND PROPERTY ENVIRONMENT "TZ=America/Havana")

zv_add_xvfb_test(browser_catalogue_screenshot_test LABEL browser OPENGL
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CatalogueScreenshotTest.cpp
    LIBS zvbrowser zvplayer zvcrates zvweb Qt6::Test)
set_property(TEST browser_catalogue_screenshot_test APPEND PROPERTY ENVIRONMENT "TZ=America/Havana")
# The search page embeds the artist page, which hosts a web view: as for browser_web_test,
# the web engine's mismatched-size frees and unsymbolised leaks are not checked here.
foreach(test browser_catalogue_test browser_catalogue_screenshot_test)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION
        "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0:detect_leaks=0")
endforeach()
