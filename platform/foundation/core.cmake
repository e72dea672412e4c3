target_sources(zvfoundation PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Error.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileSaving.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Folders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Logging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainThread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModuleEntry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotificationCenter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Operation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OperationQueue.cpp
)
