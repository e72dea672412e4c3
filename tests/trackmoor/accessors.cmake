# area accessors and the image loader against the sample store
zv_add_test(trackmoor_area_accessors LABEL trackmoor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AreaAccessorsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AccessorTestSupport.h
    LIBS Trackmoor)
zv_add_test(trackmoor_image_loader LABEL trackmoor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageLoaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AccessorTestSupport.h
    LIBS Trackmoor)
