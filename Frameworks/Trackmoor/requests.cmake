# request machinery sources: the request operation, its context and delegate, the request
# builder, the cookie jar, store messages and the exported constants
target_sources(Trackmoor PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/src/TrackmoorLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVAccessor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVAccessorHandOver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVCookieJar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVMessage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVRequestBuilder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/ZVRequestContext.cpp
)
