# defaults migration
target_sources(zvshell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZVMigration.cpp
)
