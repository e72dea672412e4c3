# Item tables: the table, its header and cells, the kit's services interface, the key-path
# accessor of lists, the player's content provider, the pasteboard types of dragged items,
# the link texts of store items, the value transformers and the price and date formats.
target_sources(zvkit PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVArtistRemixerCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVFormatting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVHyperlinkTextCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVItemPasteboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVKeyValue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVServices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVLabelCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVLabelGenreCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVModelTexts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPerformerCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVPlayerContentProvider.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVStandardTextCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVStyledText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTableCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTableModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTableView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTableViewActions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTableViewClipboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTableViewColumnLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTableViewCornerView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTableViewHeaderCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTableViewHeaderView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTableViewHover.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTextCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTrackNameCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTrackNumberCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTrackPriceReleasedCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVValueTransformers.cpp
)
