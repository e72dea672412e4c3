# Item tables, their cells, the kit's services and the value transformers; "kit" selects
# them along with the rest of the kit.
zv_add_test(kit_tables_test LABEL kit-tables
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/KitServicesTest.cpp
    LIBS zvkit)
set_tests_properties(kit_tables_test PROPERTIES LABELS "kit;kit-tables")
