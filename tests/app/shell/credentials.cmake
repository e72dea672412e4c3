# credentials tests: the store password in a real keyring, the log-in prompt answered
# through its widgets, and both without a Secret Service
include(${PROJECT_SOURCE_DIR}/tests/platform/desktop/keyring.cmake)

zv_add_bus_executable(shell_credentials_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CredentialsTest.cpp
    LIBS zvshell zvdesktop Qt6::Test)
zv_add_bus_test(shell_credentials_test TARGET shell_credentials_test LABEL shell)

zv_add_bus_executable(shell_credentials_unavailable_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CredentialsUnavailableTest.cpp
    LIBS zvshell zvdesktop Qt6::Test)
zv_add_bus_test(shell_credentials_no_secret_service_test TARGET shell_credentials_unavailable_test
    LABEL shell NO_SECRET_SERVICE)
zv_add_bus_test(shell_credentials_no_bus_test TARGET shell_credentials_unavailable_test
    LABEL shell NO_BUS)
