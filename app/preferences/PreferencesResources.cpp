/*
 * Registers the preferences' compiled-in resources on the first call only, after calling the kit's
 * initialiser.
 */
#include "PreferencesResources.h"

#include "KitResources.h"

#include <QtGlobal>

void zvInitPreferencesResources()
{
    zvInitKitResources();
    static const bool registered = [] {
        Q_INIT_RESOURCE(preferences);
        return true;
    }();
    Q_UNUSED(registered);
}
