# account credentials: the store password in the keyring and the shared log-in prompt
target_sources(zvshell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVKeychain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVLoginDetailsController.cpp
)
target_link_libraries(zvshell PUBLIC zvdesktop)
