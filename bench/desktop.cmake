# The real zarvel on a virtual X server with a private session bus: start-up to the window with
# its genres, and the memory of its process tree after start-up, after ten store pages and after
# closing them, each against a minimal Qt Widgets window on the same display and bus.
pkg_check_modules(BENCH_DESKTOP_XCB REQUIRED IMPORTED_TARGET xcb xcb-damage)
add_executable(bench_desktop ${CMAKE_CURRENT_LIST_DIR}/desktop/DesktopBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop/DesktopSession.cpp)
target_link_libraries(bench_desktop PRIVATE benchmark::benchmark Qt6::Core PkgConfig::BENCH_DESKTOP_XCB)
target_compile_definitions(bench_desktop PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZV_ZARVEL="$<TARGET_FILE:zarvel>" ZV_MINIMAL="$<TARGET_FILE:startup_minimal_window>")
add_dependencies(bench_desktop zarvel zvweb zvgstmovie zvtagfiles zvcookies startup_minimal_window)
