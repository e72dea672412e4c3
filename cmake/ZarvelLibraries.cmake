# zv_ensure_sources(<target>): a library whose areas have not added sources yet still builds,
# as an empty library, so the tree configures at every step.
function(zv_ensure_sources target)
    get_target_property(_sources ${target} SOURCES)
    if(NOT _sources)
        set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
        file(WRITE ${_empty} "// ${target} has no sources yet\n")
        target_sources(${target} PRIVATE ${_empty})
    endif()
endfunction()
