// The tray: the dock menu of the tray icon (showing the window, the player's controls, the
// playing track and adding it to a crate).

#include "AppController.h"
#include "AppControllerSupport.h"
#include "NamesInPlace.h"
#include "ZVActions.h"

#include "ZVColumnsMenu.h"
#include "ZVMainMenu.h"
#include "ZVPreferencesController.h"

#include "SourceListView.h"

#include "ZVServices.h"

#include "ZVArtworkTaggerController.h"
#include "ZVBrowserController.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVCrateController.h"
#include "ZVCrateUtils.h"
#include "ZVOfInterestController.h"

#include "ZVTrack.h"

#include "ZVPerformer.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <chrono>
#include <utility>

// --- dock menu ------------------------------------------------------------------------------

QAction *AppController::dockItemWithTag(QMenu *menu, int tag)
{
    // A null menu is treated as an empty one. An item without data reads as 0, so a search for tag
    // 0 would find the first untagged item, such as a separator.
    for (QAction *item : menu ? menu->actions() : QList<QAction *>()) {
        if (item->data().toInt() == tag)
            return item;
    }
    return nullptr;
}

// Rebuilds the menu at each request, so it matches the player at that moment. Returns null as long
// as there is no dock menu.
QMenu *AppController::applicationDockMenu()
{
    updateDockMenu();
    return _dockMenu;
}

void AppController::updateDockMenu()
{
    if (!_dockMenu)
        return;
    // The crate submenus belong to the dock menu, not to the items that show them.
    QList<QMenu *> submenus;
    // Collected before the clear, because clearing deletes the items the menu owns and with them
    // the way to their submenus.
    for (QAction *item : _dockMenu->actions()) {
        if (item->menu())
            submenus.append(item->menu());
    }
    _dockMenu->clear();
    // Deleted only once no item shows them any more. Without this each rebuild would leave another
    // crate submenu behind, as a child of the dock menu.
    qDeleteAll(submenus);
    auto addItem = [this](const QString &title, int tag) {
        QAction *item = _dockMenu->addAction(title);
        item->setData(tag);
        return item;
    };
    // Without a track this whole block is skipped, and the menu holds just the two items that show
    // the window and quit.
    if (const ZVTrackPtr track = currentTrack()) {
        QString performers
            = ZVPerformer::formatPerformers(track->performers(), QStringLiteral("Artist"));
        // A track with no performer in the Artist role is named by its remixers instead.
        if (performers.isEmpty())
            performers
                = ZVPerformer::formatPerformers(track->performers(), QStringLiteral("Remixer"));
        // Store names are elided as every name in a menu.
        QAction *names = addItem(QString(), kDockPerformersTag);
        zvSetMenuItemName(names, QStringLiteral("  %1"), performers);
        names->setEnabled(false);
        QAction *line = addItem(QString(), kDockTrackTag);
        zvSetMenuItemName(line, QStringLiteral("    %1"), track->presentationValue());
        connect(line, &QAction::triggered, this,
                [this] { showDetailsOfCurrentPlayingTrackAction(); });
        QAction *crate = addItem(tr("Add to Crate"), kDockAddToCrateTag);
        QString reason;
        // The reason filled in by a refusal becomes the tooltip of the disabled item.
        if (ZVItemState::canPurchase(*track, &reason)) {
            // addCurrentPlayingTrackToCrate: the chosen crate takes the playing track.
            crate->setMenu(ZVCrateUtils::menuForItem(track, _dockMenu, [this](QAction *item) {
                // The track is asked for again at the click. If the menu was built during track A
                // and B is playing by then, B goes into the crate; if there is no track, nothing
                // is added.
                if (const ZVTrackPtr playing = currentTrack())
                    ZVCrateUtils::addToCrate(ZVCrateUtils::crateOfMenuItem(item), playing);
            }));
        } else {
            crate->setEnabled(false);
            crate->setToolTip(reason);
        }
        // The title is chosen when the menu is built, but both titles trigger the same play
        // action, so a title gone stale does not change what the click does.
        QAction *play = addItem(playerIsPlaying() ? tr("Stop") : tr("Play"), kDockPlayTag);
        connect(play, &QAction::triggered, this,
                [this, play] { performAction(zv::actions::play, play); });
        _dockMenu->addSeparator();
    }
    connect(_dockMenu->addAction(tr("Show Zarvel")), &QAction::triggered, this,
            [this] { showMainWindow(); });
    connect(_dockMenu->addAction(tr("Quit Zarvel")), &QAction::triggered, this,
            [this] { terminate(this); });
}

// Refills a menu owned by the caller, unlike the dock menu's submenu, which is made anew each
// time. The crate items come from the same rule: the track must be purchasable.
void AppController::updateAddPlayingTrackToCrateMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->clear();
    menu->setToolTipsVisible(true);
    const ZVTrackPtr track = currentTrack();
    QString reason;
    // With no track the check is not called, so the reason stays empty and the tooltip set below
    // is empty too.
    const bool purchasable = track && ZVItemState::canPurchase(*track, &reason);
    // addCurrentPlayingTrackToCrate: the chosen crate takes the track playing then.
    const auto add = [this](QAction *item) {
        if (const ZVTrackPtr playing = currentTrack())
            ZVCrateUtils::addToCrate(ZVCrateUtils::crateOfMenuItem(item), playing);
    };
    // No value means that no crate items could be offered; an empty list means that there are
    // none. Both end in a disabled menu below.
    const std::optional<QList<QAction *>> items
        = purchasable ? ZVCrateUtils::menuItemsForItem(track, menu, add) : std::nullopt;
    if (items)
        menu->addActions(*items);
    // The menu's own action is the entry seen in the parent menu, so disabling it greys out the
    // whole submenu.
    menu->menuAction()->setEnabled(items && !items->isEmpty());
    menu->menuAction()->setToolTip(reason);
}
