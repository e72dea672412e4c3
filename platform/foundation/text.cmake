# Text and bytes: regular expressions (ICU), gzip and zlib streams (zlib), HMAC, SHA-256,
# Base64 and JSON (QtCore).
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(ZLIB REQUIRED)

target_sources(zvfoundation PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Crypto.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Gzip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Json.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Regex.cpp
)
target_link_libraries(zvfoundation PRIVATE PkgConfig::ICU ZLIB::ZLIB)
