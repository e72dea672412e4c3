#pragma once

// Registers the player's images (transport buttons, playing marks, application icons), which
// the linker would otherwise leave out of the static library. Safe to call any number of times.
void zvInitPlayerResources();
