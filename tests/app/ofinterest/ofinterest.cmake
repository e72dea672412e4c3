# The of-interest controller with a set clock and fake robots, its menus, source-list items,
# badges and value transformers, the lists, the filter and the manager window.
zv_add_test(ofinterest_test LABEL ofinterest
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestControllerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestListsTest.cpp
    LIBS zvofinterest Qt6::Test)

# The update robot, the utilities and the index robot on real store files; the robot against
# the sample store with a set clock, in a time zone with daylight-saving time.
zv_add_test(ofinterest_utils_test LABEL ofinterest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestUtilsTest.cpp
    LIBS zvofinterest)
zv_add_test(ofinterest_index_test LABEL ofinterest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestIndexRobotTest.cpp
    LIBS zvofinterest)
zv_add_test(ofinterest_robot_test LABEL ofinterest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestRobotTest.cpp
    LIBS zvofinterest zvsqlitesyncrecorder)
set_property(TEST ofinterest_robot_test APPEND PROPERTY ENVIRONMENT "TZ=America/New_York")

# The releases and charts screens, the source list with badges and the manager window with an
# add sheet, drawn by a real X server from the sample store.
zv_add_xvfb_test(ofinterest_screenshot_test LABEL ofinterest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OfInterestScreenshotTest.cpp
    LIBS zvofinterest Qt6::Test)

# The manager window against a sample store of 10,000 tracks (searches past the limit of 50).
zv_add_test(ofinterest_manager_test LABEL ofinterest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVOfInterestManagerTest.cpp
    LIBS zvofinterest Qt6::Test)
