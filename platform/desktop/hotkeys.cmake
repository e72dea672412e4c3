# system-wide hot keys, as key grabs on the X11 root window
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms)
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_sources(zvdesktop PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GlobalHotKeys.cpp)
target_link_libraries(zvdesktop PUBLIC Qt6::Gui PRIVATE PkgConfig::XCB)
