#pragma once

// Registers the preferences' images (toolbar and template images) and the kit's; call before
// the first image look-up.
void zvInitPreferencesResources();
