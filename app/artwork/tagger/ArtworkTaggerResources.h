#pragma once

// Registers the artwork tagger's images (its static library's resource file, which the
// linker would otherwise leave out). Safe to call any number of times.
void zvInitArtworkTaggerResources();
