# generic passwords in the user's keyring, over the Secret Service. libsecret is opened on the
# first use of the keychain (SecretLibrary), so that start-up loads neither it nor GIO and
# GObject: its headers are built against, and only GLib, which Qt loads anyway, is linked.
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
target_sources(zvdesktop PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Keychain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeychainSetting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeychainThread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SecretLibrary.cpp
)
target_include_directories(zvdesktop SYSTEM PRIVATE ${SECRET_INCLUDE_DIRS})
target_compile_options(zvdesktop PRIVATE ${SECRET_CFLAGS_OTHER})
target_link_libraries(zvdesktop PRIVATE PkgConfig::GLIB ${CMAKE_DL_LIBS})
