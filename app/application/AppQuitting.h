#pragma once

#include <QCoreApplication>
#include <QStringList>

class AppControllerHost;
class ZVStoreStack;

namespace zv {
class Error;
}

// Quitting: whether the application may end now (running downloads, unsaved changes, the
// tagger's writes), the saves before it ends, and the one quit path every quit (menu, window,
// D-Bus, session) takes. Also the application's standard presentation of an error no window
// shows. Main thread only.
class AppQuitting
{
    Q_DECLARE_TR_FUNCTIONS(AppController)

public:
    enum TerminateReply { TerminateCancel, TerminateNow };

    AppQuitting(AppControllerHost &host, ZVStoreStack &store);

    TerminateReply applicationShouldTerminate();
    // The saves before the application ends; the messages of those that failed ("Could not
    // save the playlist: No space left on device"), which are logged. Once only.
    QStringList applicationWillTerminate();
    // Asks applicationShouldTerminate(), then saves and ends the event loop. False when the
    // quit was cancelled.
    bool terminate();
    // The alert of the saves that failed while quitting.
    void reportFailedSaves(const QStringList &failures);
    bool isTerminating() const { return _terminating; }
    // A modal alert with the error's description. True when the error was dealt with (never,
    // for now: no error offers a recovery).
    bool presentError(const zv::Error &error);

private:
    AppControllerHost &_host;
    ZVStoreStack &_store;
    bool _terminating = false;
    bool _willTerminateDone = false;
};
