#pragma once

// For a test binary that hosts web views: the web engine's own renderer code frees some
// objects through a base of another size, which AddressSanitizer reports inside the engine's
// library; that one check is off in such a binary (the environment's ASAN_OPTIONS still add
// to it). Include in exactly one source of the binary.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
