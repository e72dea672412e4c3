# Writes the linker's dynamic list of the symbols that MODULE leaves undefined or defines with
# vague linkage (weak or unique), read with NM, to OUTPUT. Run by zv_export_for_module.
execute_process(COMMAND ${NM} -D --format=posix ${MODULE}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${MODULE}: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(names)
foreach(line IN LISTS lines)
    # "name type [value size]"; a versioned name ends in @VERSION.
    if(line MATCHES "^([^ @]+)(@[^ ]*)? ([UuVvWw])( |$)")
        list(APPEND names "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
foreach(name IN LISTS names)
    string(APPEND text "  \"${name}\";\n")
endforeach()
string(APPEND text "};\n")
# Rewritten only when it changes, so that the executable is not linked again for nothing.
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${text}" @ONLY)
