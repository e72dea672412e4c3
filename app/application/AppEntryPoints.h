#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class AppControllerHost;

namespace zv {
class DesktopNotifier;
class SingleInstance;
} // namespace zv

// What reaches the application from outside: the URLs, files, Services calls and scripting
// commands the running instance receives, clicks on its desktop notices, and the playing
// track, which the list shown may select while the application is in the background.
// Main thread only.
class AppEntryPoints : public QObject
{
    Q_OBJECT

public:
    explicit AppEntryPoints(AppControllerHost &host, QObject *parent = nullptr);

    // Takes what the running instance receives: URLs, files, Services calls, scripting
    // commands and requests to come forward.
    void serveInstance(zv::SingleInstance &instance);
    // The notices' clicks come to notificationClicked.
    void listenToNotifier(zv::DesktopNotifier *notifier);
    // From now on, the playback notices come to playbackDidStart.
    void observePlayback();

    void openURLs(const QStringList &urls);
    // The URL of a get-URL call, a Services call or the command line.
    void openURL(const QString &text);
    void openFiles(const QStringList &paths);
    // A click on a desktop notice ("Type" and "Identifier" in its context).
    void notificationClicked(const QVariantMap &userInfo);
    // The player started a track: while the application is in the background, the list
    // shown may select it.
    void playbackDidStart();
    // The playing track's release in the browser, with the track's row selected.
    void showPlayingTrackInBrowser();

private:
    AppControllerHost &_host;
};
