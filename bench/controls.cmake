# Repainting a panel of themed controls against the same layout of stock widgets (Fusion).
add_executable(bench_controls ${CMAKE_CURRENT_LIST_DIR}/controls/ControlsRepaintBenchmark.cpp)
target_link_libraries(bench_controls PRIVATE zvkit benchmark::benchmark Qt6::Widgets)
