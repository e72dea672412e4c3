# The store group, its catalogue rows with one child per genre, and the catalogue pages.
target_sources(zvbrowser PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVCatalogueController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCatalogueGenreSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVCatalogueSourceItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTrackmoorSourceGroupItem.cpp
)
