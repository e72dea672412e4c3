# The purchase rules, states and relevance of store items against a real store file.
zv_add_test(crates_item_state_test LABEL shell-menus
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ItemStateTest.cpp
    LIBS zvcrates zvshell)
