# Writing and reading a crate file of 10,000 entries, against Python's plistlib dumping and
# loading the same file.
add_executable(bench_cratefiles ${CMAKE_CURRENT_LIST_DIR}/cratefiles/CrateFileBench.cpp)
target_link_libraries(bench_cratefiles PRIVATE zvcrates zvshell benchmark::benchmark Qt6::Widgets)
