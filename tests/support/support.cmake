# sample store launcher for tests
target_sources(zvtestsupport PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SampleStore.cpp
)
