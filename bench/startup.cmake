# Start-up to the filled main window, against a minimal Qt Widgets window.
add_executable(startup_probe ${CMAKE_CURRENT_LIST_DIR}/startup/StartupProbe.cpp)
target_link_libraries(startup_probe PRIVATE zvapplication zvresources)
# As the program: the images the build drew, read in place.
zv_link_prerendered_images(startup_probe)
# As the application: the web module loads on first use, from what the probe exports.
zv_export_for_module(startup_probe zvweb)
add_executable(startup_minimal_window ${CMAKE_CURRENT_LIST_DIR}/startup/MinimalWindow.cpp)
target_link_libraries(startup_minimal_window PRIVATE Qt6::Widgets)
# The floor: a window with text that loads libcurl and fetches the two answers the probe waits for.
# libcurl is opened at run time, as the HTTP client opens it: only its headers are used here.
pkg_check_modules(BENCH_CURL REQUIRED libcurl)
add_executable(startup_floor_window ${CMAKE_CURRENT_LIST_DIR}/startup/FloorWindow.cpp)
target_include_directories(startup_floor_window PRIVATE ${BENCH_CURL_INCLUDE_DIRS})
target_link_libraries(startup_floor_window PRIVATE Qt6::Widgets ${CMAKE_DL_LIBS})
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup/StartupBench.cpp)
target_link_libraries(bench_startup PRIVATE benchmark::benchmark Qt6::Core)
target_compile_definitions(bench_startup PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZV_PROBE="$<TARGET_FILE:startup_probe>" ZV_MINIMAL="$<TARGET_FILE:startup_minimal_window>"
    ZV_FLOOR="$<TARGET_FILE:startup_floor_window>")
add_dependencies(bench_startup startup_probe startup_minimal_window startup_floor_window)
