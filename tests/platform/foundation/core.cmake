zv_add_test(foundation_core_test LABEL platform
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ErrorTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/OperationQueueTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/QueueDispatchTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/NotificationCenterTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FoldersTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FileSavingTest.cpp
    LIBS zvfoundation)
