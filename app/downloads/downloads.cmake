# The DOWNLOADS group of the source list, its controller and the path transformers.
target_sources(zvdownloads PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DownloadsResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVDownloadController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPathToIconTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPathToPathTransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/downloadsimages.qrc
)
