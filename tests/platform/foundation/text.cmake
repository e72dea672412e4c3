# Regular expressions, gzip, crypto and JSON of the foundation layer.
zv_add_test(foundation_text_test LABEL platform
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CryptoTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/GzipTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/JsonTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RegexTest.cpp
    LIBS zvfoundation)
