# HTTP and cookies (libcurl; the cookie rules come from the zvcookies module), XML and HTML with
# XPath (libxml2), HTTP status texts and the application's bundle information.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl>=7.85)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)

target_sources(zvfoundation PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BundleInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CookieLibrary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CurlLibrary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpTransfer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpHeaderParser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpRedirect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpCookie.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpCookieStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpStatus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XmlDocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XmlNode.cpp
)
# libcurl is opened on the first transfer (CurlLibrary) and the cookie module on the first
# cookie (CookieLibrary), so neither libcurl nor QtNetwork is linked here.
target_link_libraries(zvfoundation PRIVATE PkgConfig::LIBXML2 ${CMAKE_DL_LIBS})
target_include_directories(zvfoundation PRIVATE ${CURL_INCLUDE_DIRS})
target_compile_options(zvfoundation PRIVATE ${CURL_CFLAGS_OTHER})

# The bundle's version comes from the project's version.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/BundleInfo.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    ZV_BUNDLE_VERSION="${PROJECT_VERSION}"
    ZV_BUNDLE_SHORT_VERSION="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
