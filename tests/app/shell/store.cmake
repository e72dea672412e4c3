# object store stack tests: the store stack, its model and migrations, and the helper families
zv_add_test(shell_store_test LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoreStackTest.cpp
    LIBS zvshell)
