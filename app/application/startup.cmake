# Start-up and shutdown (the application controller and the parts it owns, one per job), the main window and
# the windows of the first run.
target_sources(zvapplication PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AppController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppControllerActions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppControllerBootstrap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppEntryPoints.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppHotKeys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppLaunch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppQuitting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppServices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppTray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ApplicationLogging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVColumnsMenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVEditCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVLicenseWindowController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVMailingListController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVMainMenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVMainWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVScriptCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVServicesProvider.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVSoftwareUpdater.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StartupDeferral.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZVUtilitiesSourceGroup.cpp
)
