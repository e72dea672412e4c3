# defaults migration
zv_add_test(shell_migration_test LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVMigrationTest.cpp
    LIBS zvshell)
