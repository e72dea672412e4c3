# HTTP (against the sample store), cookies, status texts and bundle information; XML and HTML.
zv_add_test(foundation_http_test LABEL platform
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CurlLibraryTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HttpClientTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HttpHostileAnswersTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HttpRedirectTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HttpConnectionReuseTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HttpCookieStoreTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SampleStoreTest.cpp
    LIBS zvfoundation)

# When the cookie module is loaded, from an executable that links neither it nor QtNetwork.
zv_add_test(foundation_cookie_loading_test LABEL platform
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpCookieStoreLoadingTest.cpp
    LIBS zvfoundation)

zv_add_test(foundation_xml_test LABEL platform
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/XmlDocumentTest.cpp
    LIBS zvfoundation)
