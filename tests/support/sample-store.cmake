# the sample store's own tests (Python standard library, Debian's interpreter)
add_test(NAME sample_store_test
    COMMAND /usr/bin/python3 -m unittest discover -s ${PROJECT_SOURCE_DIR}/tools/sample-store -p "test_*.py")
set_tests_properties(sample_store_test PROPERTIES LABELS trackmoor TIMEOUT 120
    ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
