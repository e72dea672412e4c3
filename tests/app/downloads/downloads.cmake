# The DOWNLOADS group, its controller and the path transformers.
zv_add_test(downloads_test LABEL shell
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadControllerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PathTransformersTest.cpp
    LIBS zvdownloads)
