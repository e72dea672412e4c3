#pragma once

// Registers the interface kit's images (the resource file of the kit's static library,
// which the linker would otherwise leave out). Safe to call any number of times.
void zvInitKitResources();
