# Start-up to the filled main window, against a minimal Qt Widgets window.
add_executable(startup_probe ${CMAKE_CURRENT_LIST_DIR}/startup/StartupProbe.cpp)
target_link_libraries(startup_probe PRIVATE zvapplication zvresources)
# As the application: the web module loads on first use, from what the probe exports.
zv_export_for_module(startup_probe zvweb)
add_executable(startup_minimal_window ${CMAKE_CURRENT_LIST_DIR}/startup/MinimalWindow.cpp)
target_link_libraries(startup_minimal_window PRIVATE Qt6::Widgets)
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup/StartupBench.cpp)
target_link_libraries(bench_startup PRIVATE benchmark::benchmark Qt6::Core)
target_compile_definitions(bench_startup PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZV_PROBE="$<TARGET_FILE:startup_probe>" ZV_MINIMAL="$<TARGET_FILE:startup_minimal_window>")
add_dependencies(bench_startup startup_probe startup_minimal_window)
