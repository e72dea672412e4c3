# Saved newsletters (mail files) shown in a browser tab; the mail is read with GMime.
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
target_sources(zvapplication PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVHTMLMailViewerController.cpp
)
target_link_libraries(zvapplication PUBLIC Qt6::WebEngineWidgets PkgConfig::GMIME)
