# The catalogue pages and the store search page against the sample store, in a zone whose
# clocks go forward at midnight.
zv_add_test(browser_catalogue_test LABEL browser
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVCataloguePagesTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVSearchControllerTest.cpp
    LIBS zvbrowser Qt6::Test)
set_property(TEST browser_catalogue_test APPEND PROPERTY ENVIRONMENT "TZ=America/Havana")
