# catalogue model tests: reading store answers (fixtures/), the object cache, the string
# helpers, and the archive and dictionary forms (read back by Python's plistlib)
zv_add_test(trackmoor_model LABEL trackmoor
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ModelTestSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/StringAdditionsTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CacheTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ParsingTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ArchiveTests.cpp
    LIBS Trackmoor)
