# The artist and label pages, the artist page's header, information and biography views, and
# their templates and images.
target_sources(zvbrowser PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ArtistResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVArtistBioController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVArtistBioWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVArtistController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVArtistControllerLastFm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVArtistDetailView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVArtistHtml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVArtistHtmlView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVArtistInfoController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVArtistInfoSection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVScopeBarController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVStorePageLists.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVStoreLinkSearches.cpp
    ${CMAKE_CURRENT_LIST_DIR}/artist.qrc
)
