# Content controller base, bottom-bar summary and the source list.
zv_add_test(shell_controllers_test LABEL shell
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/SourceListTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVBottomBarSummaryTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVControllerTest.cpp
    LIBS zvshell Qt6::Test)
