# zv_export_for_module(target module): the executable target exports only the symbols that the
# module loaded at run time takes from it, instead of all of them (ENABLE_EXPORTS): every symbol
# the module leaves undefined, and every one it defines with vague linkage (inline functions'
# statics, template members), so that the module shares the executable's copy of those as it
# would with all symbols exported. A smaller dynamic symbol table makes every symbol look-up at
# start-up cheaper. The list is written from the built module, so the module is built first.
set(ZV_WRITE_MODULE_IMPORTS ${CMAKE_CURRENT_LIST_DIR}/WriteModuleImports.cmake)

function(zv_export_for_module target module)
    set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}-${module}-imports.list)
    add_custom_command(OUTPUT ${list}
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${module}>
            -DOUTPUT=${list} -P ${ZV_WRITE_MODULE_IMPORTS}
        DEPENDS ${module} ${ZV_WRITE_MODULE_IMPORTS}
        COMMENT "Listing what ${module} takes from ${target}"
        VERBATIM)
    add_custom_target(${target}_${module}_imports DEPENDS ${list})
    add_dependencies(${target} ${target}_${module}_imports)
    target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${list}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
endfunction()
