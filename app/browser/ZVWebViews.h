#pragma once

#include <QString>

#include <functional>

class ZVController;

// The hosted web views (the welcome page, saved newsletters) live in a module of their own, libzvweb.so in the application's library folder,
// loaded when one is first needed, so that start-up never loads the web engine. Without the
// module the application runs without those views: each call of shared() is answered null
// and the reason is logged once. Main thread only.
class ZVWebViews
{
public:
    virtual ~ZVWebViews();

    // The module's views, loading the module on the first call; null when it cannot load.
    static ZVWebViews *shared();
    // Whether shared() was called and found no module; nothing is loaded.
    static bool isKnownUnavailable();
    // Where shared() looks for the module: the library folder beside the executable's.
    static QString modulePath();
    // Loads the module at the path (or takes it when it is linked in already); null, with
    // the reason, when that fails.
    static ZVWebViews *load(const QString &path, QString *error);

    // The welcome page, for a browser tab.
    virtual ZVController *createWelcomeController() = 0;
    // Reads the saved newsletter at the path in the background and returns at once; when it
    // has an HTML part, show is called on the main thread with its viewer (for a browser tab,
    // owned by the caller) and its title. Without one the user is told, an unreadable file
    // says nothing, and show is not called.
    using MailViewerShow = std::function<void(ZVController *viewer, const QString &title)>;
    virtual void openMailViewerController(const QString &path, MailViewerShow show) = 0;

    // Deletes every web view and page that still exists. At quit, before the application
    // object goes: the web engine lets its profiles go then, and warns of each page left.
    virtual void releasePages() = 0;
    // releasePages() of the module when it was loaded; nothing (and no load) otherwise.
    static void releasePagesOfLoadedModule();
};

// The symbol the module exports: its views, which live as long as the process.
extern "C" {
using ZVWebViewsEntry = ZVWebViews *(*)();
}
inline constexpr char kZVWebViewsEntryName[] = "zvWebViewsEntry";
