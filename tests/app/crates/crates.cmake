# The CRATES group and its crate rows against a real store file.
zv_add_test(crates_source_items_test LABEL crates
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrateSourceItemsTest.cpp
    LIBS zvcrates zvshell)
