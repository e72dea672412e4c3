// The tray: the dock menu of the tray icon (showing the window, the player's controls, the
// playing track and adding it to a crate).

#include "AppTray.h"

#include "AppControllerHost.h"
#include "NamesInPlace.h"
#include "ZVItemState.h"
#include "ZVActions.h"

#include "ZVCrateUtils.h"

#include "ZVTrack.h"

#include "ZVPerformer.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

AppTray::AppTray(AppControllerHost &host, QObject *parent)
    : QObject(parent)
    , _host(host)
{}

// Neither the icon nor the menu is given a parent, so both are deleted here. The icon goes first
// because it still refers to the menu as its context menu. The QPointers read null when build()
// never ran or made no icon, and deleting null does nothing.
AppTray::~AppTray()
{
    delete _trayIcon;
    delete _dockMenu;
}

void AppTray::build(const QIcon &icon)
{
    _dockMenu = new QMenu;
    _dockMenu->setObjectName(QStringLiteral("dockMenu"));
    // Each opening refills the menu, so its lines match the track that is current at that moment,
    // not the one at build time.
    connect(_dockMenu, &QMenu::aboutToShow, this, [this] { updateDockMenu(); });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        _trayIcon = new QSystemTrayIcon(icon);
        _trayIcon->setToolTip(QStringLiteral("Zarvel"));
        _trayIcon->setContextMenu(_dockMenu);
        connect(_trayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // Only a plain click toggles the window. Other reasons, such as the context
                    // click that opens the menu, are left to Qt.
                    if (reason == QSystemTrayIcon::Trigger)
                        _host.performAction(zv::actions::toggleHideState, _trayIcon);
                });
        _trayIcon->show();
    }
}

bool AppTray::hasTrayIcon() const
{
    return _trayIcon && _trayIcon->isVisible();
}

QAction *AppTray::dockItemWithTag(QMenu *menu, int tag)
{
    // A null menu is searched as an empty list. Items without data read as tag 0, as the
    // separator, Show and Quit items do, so only the DockTag values identify an item.
    for (QAction *item : menu ? menu->actions() : QList<QAction *>()) {
        if (item->data().toInt() == tag)
            return item;
    }
    return nullptr;
}

QMenu *AppTray::applicationDockMenu()
{
    // Filled here as well, since a caller may read the menu without opening it and aboutToShow
    // would then not fire.
    updateDockMenu();
    return _dockMenu;
}

void AppTray::updateDockMenu()
{
    if (!_dockMenu)
        return;
    // The crate submenus belong to the dock menu, not to the items that show them.
    QList<QMenu *> submenus;
    // The submenus must be collected before clear(), which deletes the items that lead to them.
    // Left alone, one more crate submenu would stay under the dock menu after each refill.
    for (QAction *item : _dockMenu->actions()) {
        if (item->menu())
            submenus.append(item->menu());
    }
    _dockMenu->clear();
    qDeleteAll(submenus);
    auto addItem = [this](const QString &title, int tag) {
        QAction *item = _dockMenu->addAction(title);
        item->setData(tag);
        return item;
    };
    // Without a current track this whole block is skipped and only the Show and Quit items are
    // added.
    if (const ZVTrackPtr track = _host.currentTrack()) {
        // Remixers stand in only when the track has no performer in the Artist role. With neither,
        // the line is made with an empty name.
        QString performers
            = ZVPerformer::formatPerformers(track->performers(), QStringLiteral("Artist"));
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
                [this, line] {
                    _host.performAction(zv::actions::showDetailsOfCurrentPlayingTrack, line);
                });
        QAction *crate = addItem(tr("Add to Crate"), kDockAddToCrateTag);
        QString reason;
        if (ZVItemState::canPurchase(*track, &reason)) {
            // addCurrentPlayingTrackToCrate: the chosen crate takes the playing track.
            crate->setMenu(ZVCrateUtils::menuForItem(track, _dockMenu, [this](QAction *item) {
                // The track is asked for again at the click, because it may have changed or ended
                // since the menu was filled. With none playing, nothing is added.
                if (const ZVTrackPtr playing = _host.currentTrack())
                    ZVCrateUtils::addToCrate(ZVCrateUtils::crateOfMenuItem(item), playing);
            }));
        } else {
            crate->setEnabled(false);
            crate->setToolTip(reason);
        }
        // The label is chosen when the menu is filled, but both labels send the same play action,
        // so the host decides what it does.
        QAction *play = addItem(_host.playerIsPlaying() ? tr("Stop") : tr("Play"), kDockPlayTag);
        connect(play, &QAction::triggered, this,
                [this, play] { _host.performAction(zv::actions::play, play); });
        _dockMenu->addSeparator();
    }
    connect(_dockMenu->addAction(tr("Show Zarvel")), &QAction::triggered, this,
            [this] { _host.showMainWindow(nullptr); });
    connect(_dockMenu->addAction(tr("Quit Zarvel")), &QAction::triggered, this,
            [this] { _host.terminate(this); });
}

void AppTray::updateAddPlayingTrackToCrateMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->clear();
    // QMenu hides the tooltips of its items unless told otherwise.
    menu->setToolTipsVisible(true);
    const ZVTrackPtr track = _host.currentTrack();
    QString reason;
    // With no track the test stops before canPurchase, which needs one, and the reason stays
    // empty.
    const bool purchasable = track && ZVItemState::canPurchase(*track, &reason);
    // addCurrentPlayingTrackToCrate: the chosen crate takes the track playing then.
    const auto add = [this](QAction *item) {
        if (const ZVTrackPtr playing = _host.currentTrack())
            ZVCrateUtils::addToCrate(ZVCrateUtils::crateOfMenuItem(item), playing);
    };
    const std::optional<QList<QAction *>> items
        = purchasable ? ZVCrateUtils::menuItemsForItem(track, menu, add) : std::nullopt;
    // No list and an empty list both end in a disabled item: the first adds nothing, the second
    // has nothing to add.
    if (items)
        menu->addActions(*items);
    menu->menuAction()->setEnabled(items && !items->isEmpty());
    // Set on every call, so with nothing playing the empty reason replaces one left by an earlier
    // track.
    menu->menuAction()->setToolTip(reason);
}
