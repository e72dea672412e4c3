# request machinery tests: the builder's texts and store messages without a server, the
# request operation against the sample store, and quitting with a request in flight; the
# builder's loopback check is compared with QtNetwork's
zv_add_test(trackmoor_request_builder LABEL trackmoor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RequestBuilderTests.cpp
    LIBS Trackmoor Qt6::Network)
zv_add_test(trackmoor_accessor LABEL trackmoor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccessorTests.cpp ${CMAKE_CURRENT_LIST_DIR}/AccessorTestSupport.h
    LIBS Trackmoor)
# quits the application with requests in flight (run by trackmoor_accessor)
add_executable(trackmoor_quit_probe ${CMAKE_CURRENT_LIST_DIR}/QuitProbe.cpp)
target_link_libraries(trackmoor_quit_probe PRIVATE Trackmoor)
add_dependencies(trackmoor_accessor trackmoor_quit_probe)
