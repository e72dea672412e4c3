# The source list's column cells, the shared badge and the animator of busy items.
zv_add_test(shell_sourcecells_test LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SourceCellsTest.cpp
    LIBS zvshell Qt6::Test)
