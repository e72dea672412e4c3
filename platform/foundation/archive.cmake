# property lists, keyed archives and user defaults
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
target_sources(zvfoundation PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PropertyList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BinaryPropertyListReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BinaryPropertyListWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Archivable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeyedArchiver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeyedArchiverOutput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeyedUnarchiver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeyedUnarchiverObjects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserDefaults.cpp
)
target_link_libraries(zvfoundation PRIVATE PkgConfig::PLIST)
