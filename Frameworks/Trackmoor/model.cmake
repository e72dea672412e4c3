# catalogue model sources: cacheable objects and the object cache, catalogue objects, sellable
# items, labels, performers and genres, cart and download records, their archive and
# dictionary forms, the string helpers and the shared URL cache.
target_sources(Trackmoor PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVStringAdditions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVURLCache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVCacheable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVCache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVObject.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVContainer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVFeature.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVItemElementValues.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVTrackContainer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVTrack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVRelease.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVChart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVLabel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVPerformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVGenre.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVOrder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVOrderItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVTrackOrderItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVReleaseOrderItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVChartOrderItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVDownload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVSubscription.cpp
)
