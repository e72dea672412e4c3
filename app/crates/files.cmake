# Crate files and crate sharing: export, import, the sharing sheet, and the crate summary
# views and cells.
target_sources(zvcrates PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CrateFileReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateCategoryView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateExportController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateFormatCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateImportController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateProgressView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateShareController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateSummaryBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateSummaryView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCrateValueTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cratesummaryimages.qrc
)
target_link_libraries(zvcrates PUBLIC Qt6::DBus)
