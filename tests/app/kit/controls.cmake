# Selection bar, themed buttons and fields, split, scroll, outline and tab views.
zv_add_test(kit_selection_bar_test LABEL kit
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/SelectionBarLayoutTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SelectionBarTest.cpp
    LIBS zvkit Qt6::Test)
zv_add_test(kit_controls_test LABEL kit
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ControlFixtureImages.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ControlTestSupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ThemedButtonsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ContainersTest.cpp
    LIBS zvkit Qt6::Test)
set_tests_properties(kit_selection_bar_test kit_controls_test PROPERTIES LABELS "kit;kit-controls")

# The gallery of every control, drawn by a real X server (Xvfb) of its own, with flat fixture
# images and with the real ones, saved under screenshots/.
zv_add_test_executable(kit_controls_gallery_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ControlsGalleryTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ControlFixtureImages.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ControlTestSupport.cpp
    LIBS zvkit Qt6::Test)
foreach(images flat real)
    add_test(NAME kit_controls_gallery_${images}_test
        COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-under-xvfb 1400x900x24
            $<TARGET_FILE:kit_controls_gallery_test>)
    set_tests_properties(kit_controls_gallery_${images}_test PROPERTIES
        LABELS "kit;kit-controls"
        TIMEOUT 300
        ENVIRONMENT "ZV_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZV_BUILD_DIR=${PROJECT_BINARY_DIR};ZV_GALLERY_IMAGES=${images}")
endforeach()
