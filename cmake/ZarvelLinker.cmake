# The sanitizer and debug builds link with lld, or else mold, when the compiler can use one;
# otherwise with the default linker. ZV_LINKER picks one by hand: auto, mold, lld or default.
# lld comes first: Debian's mold 1.10 was seen spinning without end on some test binaries.
set(ZV_LINKER auto CACHE STRING "Linker of the Asan and Debug builds: auto, mold, lld or default")
set_property(CACHE ZV_LINKER PROPERTY STRINGS auto mold lld default)

include(CheckLinkerFlag)
if(ZV_LINKER STREQUAL "auto")
    set(_zv_linkers lld mold)
elseif(ZV_LINKER STREQUAL "default")
    set(_zv_linkers)
else()
    set(_zv_linkers ${ZV_LINKER})
endif()

set(ZV_FAST_LINKER "")
foreach(_zv_linker IN LISTS _zv_linkers)
    check_linker_flag(CXX -fuse-ld=${_zv_linker} ZV_HAVE_LINKER_${_zv_linker})
    if(ZV_HAVE_LINKER_${_zv_linker})
        set(ZV_FAST_LINKER ${_zv_linker})
        break()
    endif()
endforeach()

if(ZV_FAST_LINKER)
    message(STATUS "Linking the Asan and Debug builds with ${ZV_FAST_LINKER}")
    add_link_options($<$<CONFIG:Asan,Debug>:-fuse-ld=${ZV_FAST_LINKER}>)
    if(ZV_FAST_LINKER STREQUAL "mold")
        # mold 1.10 can start the read-only-after-relocation range at an empty thread-local
        # section that ends a page of its own, below the writable segment: the loader's
        # mprotect of that range then fails ("cannot apply additional memory protection after
        # relocation") and the binary does not start. These builds are for tests and
        # debugging only; the release builds keep the protection.
        add_link_options($<$<CONFIG:Asan,Debug>:-Wl,-z,norelro>)
    endif()
elseif(NOT ZV_LINKER STREQUAL "default" AND NOT ZV_LINKER STREQUAL "auto")
    message(FATAL_ERROR "The compiler cannot link with ${ZV_LINKER}")
endif()
