# Shared extensions of the interface kit.
zv_add_test(kit_extensions_test LABEL kit
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ApplicationSupportTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ReflectedImageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ViewOrderingTest.cpp
    LIBS zvkit)
