#pragma once

#include "LFMArtist.h"

#include <QString>

class QObject;
class ZVArtistBioWindow;
class ZVArtistInfoSection;
class ZVController;

// The hosted web views (the welcome page, saved newsletters, the artist's information and
// biography) live in a module of their own, libzvweb.so in the application's library folder,
// loaded when one is first needed, so that start-up never loads the web engine. Without the
// module the application runs without those views: each call of shared() is answered null
// and the reason is logged once. Main thread only.
class ZVWebViews
{
public:
    virtual ~ZVWebViews();

    // The module's views, loading the module on the first call; null when it cannot load.
    static ZVWebViews *shared();
    // Where shared() looks for the module: the library folder beside the executable's.
    static QString modulePath();
    // Loads the module at the path (or takes it when it is linked in already); null, with
    // the reason, when that fails.
    static ZVWebViews *load(const QString &path, QString *error);

    // The welcome page, for a browser tab.
    virtual ZVController *createWelcomeController() = 0;
    // The saved newsletter at the path, for a browser tab, with its title; null when the mail
    // has no HTML part (the user has been told).
    virtual ZVController *createMailViewerController(const QString &path, QString *title) = 0;
    // The artist page's "Info" section.
    virtual ZVArtistInfoSection *createArtistInfoController(QObject *parent) = 0;
    // The biography window of the artist.
    virtual ZVArtistBioWindow *createArtistBioController(const LFMArtistPtr &artist) = 0;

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
