#pragma once

// Registers the crates images (the resource file of this static library, which the linker
// would otherwise leave out). Safe to call any number of times.
void zvInitCratesResources();
