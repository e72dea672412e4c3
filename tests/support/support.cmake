# sample store launcher and a canned-answer HTTP server for tests
target_sources(zvtestsupport PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SampleStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CannedHttpServer.cpp
)
