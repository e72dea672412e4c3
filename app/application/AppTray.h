#pragma once

#include <QObject>
#include <QPointer>

class AppControllerHost;
class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;

// The tray: the dock menu of other desktops, shown by the tray icon where the desktop has a
// tray, and the main menu's copy of its crate item. The menu is filled each time it opens:
// with a current track its line, the performers, the crate menu and Play or Stop; "Show
// Zarvel" and "Quit Zarvel" always. What it does goes to the host. Main thread only.
class AppTray : public QObject
{
    Q_OBJECT

public:
    // The items of the dock menu, by tag.
    enum DockTag {
        kDockPerformersTag = 1001,
        kDockTrackTag = 1002,
        kDockAddToCrateTag = 1003,
        kDockPlayTag = 1004,
    };

    explicit AppTray(AppControllerHost &host, QObject *parent = nullptr);
    ~AppTray() override;

    // Makes the dock menu and, where the desktop has a tray, the tray icon with it.
    void build(const QIcon &icon);
    // The dock menu, filled for the playing track now.
    QMenu *applicationDockMenu();
    static QAction *dockItemWithTag(QMenu *menu, int tag);
    // One item per crate that takes the playing track; disabled with nothing playing or a
    // track that cannot be bought.
    void updateAddPlayingTrackToCrateMenu(QMenu *menu);
    // Whether the tray icon shows (the desktop has a tray): the windows can come back there.
    bool hasTrayIcon() const;

private:
    void updateDockMenu();

    AppControllerHost &_host;
    QPointer<QMenu> _dockMenu;
    QPointer<QSystemTrayIcon> _trayIcon;
};
