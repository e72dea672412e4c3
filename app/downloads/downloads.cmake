# The DOWNLOADS group of the source list, its controller, the screens of its three lists, the download engine, the naming
# templates, the advanced naming sheet and the path transformers.
target_sources(zvdownloads PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DownloadsLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DownloadsResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVAdvancedDownloadPreferencesController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVAdvancedDownloadPreferencesPreviewModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVAvailableDownloadsSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadControllerLists.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadControllerRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadListScreen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadListSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadSourceGroupItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadStatusCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadedSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVRedownloadSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadFileNamer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadPath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadTemplateField.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadTemplateHighlighter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVItemDownloadValues.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPartialFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPathToIconTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPathToPathTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVURLDownload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/downloadsimages.qrc
)
