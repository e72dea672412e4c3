# The store group, its catalogue rows with one child per genre, the catalogue pages and the
# store search page.
target_sources(zvbrowser PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVCatalogueController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCatalogueGenreSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCatalogueSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVChartCatalogueController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVFeaturedController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVGenreController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVNewReleasesAccessoryView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVNewReleasesController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTopDownloadsController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTrackmoorSourceGroupItem.cpp
)
