# Selection bar, themed buttons and fields, and the dark containers (split, scroll, outline
# and tab views), with the images they draw.
target_sources(zvkit PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/KitFonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SelectionBarLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThemedControls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ViewTag.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBuyButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVBuyButtonDelegate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVGlossTextField.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVHyperlinkButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVImageView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVLabeledPopupView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVMessageIcon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVNoImagePopUpButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOutlineView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVOutlineViewGroupCell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVReflectionTextField.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVElidedLabel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVRolloverButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVRoundButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVScrollView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVScroller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVSelectionBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVSelectionBarAccessoryView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVSplitView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVStandardButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTabView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTexturedButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVTransportButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kitcontrols.qrc
)
