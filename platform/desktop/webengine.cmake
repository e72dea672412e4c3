# set-up that hosted web views need before the application object exists
target_sources(zvdesktop PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WebEngineSetup.cpp)
