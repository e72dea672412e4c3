# Laying out and painting the browser's tab strip against a QTabBar with the same titles.
add_executable(bench_tabstrip ${CMAKE_CURRENT_LIST_DIR}/tabstrip/TabStripBenchmark.cpp)
target_link_libraries(bench_tabstrip PRIVATE zvbrowser benchmark::benchmark Qt6::Widgets)
