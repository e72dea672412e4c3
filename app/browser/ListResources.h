#pragma once

// Registers the images of the catalogue's lists, panes and panel (once; any later call does
// nothing). Call before the first look-up of one of them.
void zvInitListResources();
