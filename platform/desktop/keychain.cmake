# generic passwords in the user's keyring, over the Secret Service
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_sources(zvdesktop PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Keychain.cpp
)
target_link_libraries(zvdesktop PRIVATE PkgConfig::SECRET)
