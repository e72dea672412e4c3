#pragma once

#include <QString>
#include <QStringList>

// The scripting commands other programs send over the instance's D-Bus interface, and the
// get-URL handler that URLs of the application's scheme and store web links end in.
// Main thread only.
class ZVScriptCommands
{
public:
    // Runs a command by name: "buy" (the playing track to the default crate), "play",
    // "play next", "play previous", "search" (one text) and "get URL" (one text). Answers
    // the command's reply ("" for all of them).
    static QString run(const QString &name, const QStringList &arguments);

    // The get-URL command: a store object opens in the browser; else an application URL of
    // the host "crate" imports that shared crate and one of the host "search" runs a store
    // search; then the main window comes forward; a web link that names nothing of ours goes
    // to the user's browser. A text that is no URL does nothing. Both wait for the store's
    // configuration when it has not loaded yet (AppController::afterConfigurationLoaded).
    static void handleURL(const QString &text);
    // The Services' open-URL: the same without the "search" host and without bringing the
    // main window forward.
    static void handleServiceURL(const QString &text);

    // The search command: a non-empty text, trimmed, searches the whole store.
    static void search(const QString &text);

private:
    static void openURLNow(const QString &text, bool service);
};
