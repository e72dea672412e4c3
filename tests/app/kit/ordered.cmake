# tests of the ordered dictionary
zv_add_test(kit_ordered_dictionary_test LABEL kit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrderedDictionaryTest.cpp
    LIBS zvkit)
