# The CRATES group of the source list and its rows, the crate screen and its controller, the
# crate rules and totals, the validator robot, the upload to the store cart and the task
# sheets.
target_sources(zvcrates PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CratesLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CratesResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateCheckOut.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateExtensions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateScreen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateSourceGroupItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateSyncController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateTasks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVFailedItemsDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateTableView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateUploader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateUtils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateUtilsService.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateValidatorRobot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVModalTaskController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVRememberedQuestion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cratesimages.qrc
)
