# The CRATES group and its controller.
zv_add_test(crates_test LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVCrateControllerTest.cpp
    LIBS zvcrates)
