# The crate-sharing client against the sample store's stand-in of the service.
zv_add_test(crates_sharing_client_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QFAccessorTest.cpp
    LIBS zvcratesharing)
