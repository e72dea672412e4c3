# The OF INTEREST group, its controller and its value transformers.
zv_add_test(ofinterest_test LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestControllerTest.cpp
    LIBS zvofinterest)
