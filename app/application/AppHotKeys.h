#pragma once

#include <QObject>
#include <QPointer>

class AppControllerHost;

namespace zv {
class MediaPlayerService;
}

// The application's hot keys: the global key grabs registered from the user's settings, and
// the player on the session bus as a media player, whose media keys and now-playing controls
// send the same actions (to the host) as the hot keys and the tray. Unregisters its grabs when
// it goes. Main thread only.
class AppHotKeys : public QObject
{
    Q_OBJECT

public:
    explicit AppHotKeys(AppControllerHost &host, QObject *parent = nullptr);
    ~AppHotKeys() override;

    // Registers each hot key whose settings hold a key combination.
    void loadGlobalHotKeys();
    // Publishes the player on the session bus (once); the playback state and the playing track
    // follow the player's notices.
    void startMediaPlayerService();
    void updateMediaPlayerService();
    zv::MediaPlayerService *mediaPlayerService() const;

private:
    AppControllerHost &_host;
    QPointer<zv::MediaPlayerService> _mediaPlayer;
    // Whether the last sample came to its end (the player then stands stopped, not paused).
    bool _mediaPlayerFinished = true;
    bool _mediaPlayerUpdatePending = false;
};
