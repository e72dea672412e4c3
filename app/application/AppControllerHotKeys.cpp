// Global hot keys: the key grabs registered from the user's preferences.

#include "AppController.h"
#include "AppControllerSupport.h"

#include "ZVMainMenu.h"
#include "ZVGlobalHotKeyTable.h"

#include "desktop/GlobalHotKeys.h"

#include <algorithm>
#include <chrono>
#include <utility>

// --- hot keys -------------------------------------------------------------------------------

void AppController::loadGlobalHotKeys()
{
    // A hot key is grabbed only if the user has stored one. The identifier serves both as the
    // settings key and as the name of the registration.
    for (const ZVGlobalHotKey &hotKey : kZVGlobalHotKeys) {
        const QString identifier = QString::fromLatin1(hotKey.identifier);
        const QVariant stored = defaults().objectForKey(identifier);
        // An absent setting gives an invalid variant, which fails this test just as a value of
        // another type does.
        if (stored.typeId() != QMetaType::QVariantMap)
            continue;
        const zv::KeyCombination combination = zv::KeyCombination::fromDictionary(stored.toMap());
        const QString action = QString::fromLatin1(hotKey.action);
        // The callback is held by the shared hot key object, which may outlive this controller;
        // the QPointer turns null when the controller is destroyed, and the key press then does
        // nothing.
        QPointer<AppController> self(this);
        zv::GlobalHotKeys::shared().registerHotKey(identifier, combination, [self, action] {
            if (self)
                self->performAction(action, nullptr);
        });
    }
}
