#pragma once

// Registers the browser library's images (its static library's resource file, which the
// linker would otherwise leave out). Safe to call any number of times.
void zvInitBrowserResources();
