# content type tests
zv_add_test(foundation_contenttype_test LABEL platform
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ContentTypeTest.cpp
    LIBS zvfoundation)
