# The source list's column cells, the shared badge and the animator of busy items.
target_sources(zvshell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SourceListAnimator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceListBadge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceListColumn.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceListDataCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceListGroupCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceListStatusCell.cpp
)
