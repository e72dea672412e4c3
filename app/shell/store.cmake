# local object store stack
target_sources(zvshell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVContextChangeObserver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDataUtils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVExtensions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVManagedObjectFeed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVReleaseOfInterestMigrationToV1_1.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVSaveFailures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVStoreLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVStoreModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVStoreStack.cpp
)
target_link_libraries(zvshell PUBLIC zvobjectstore)
