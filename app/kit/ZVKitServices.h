#pragma once

#include "ZVModelTypes.h"

#include <QString>

#include <memory>

class QObject;
class ZVPlayerContentProvider;

// What the interface kit's tables and cells need of the subsystems above it. The kit
// declares the three halves; the application installs their implementations when it
// starts (the player controller, the browser, the application's item state) and removes
// them with nullptr. Until a half is installed its calls do nothing and its questions
// answer false, so the kit works on its own in tests and tools.
//
// Every implementation must also be a QObject: it is held as a back reference and counts as
// gone when its object is destroyed. Main thread only.

// The preview player.
class ZVKitPlayerService
{
public:
    virtual ~ZVKitPlayerService() = default;

    // Stops playback when playing; otherwise resumes a paused track; otherwise, when the
    // focus of the active window is an item table, sends it "listen:" with the sender.
    virtual void playbackClicked(QObject *sender) = 0;
    // Plays the provider's first selected item at once and makes it the current content.
    virtual void play(const std::shared_ptr<ZVPlayerContentProvider> &provider) = 0;
    // Queues every selected item of the provider into the playlist without playing.
    virtual void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider) = 0;
};

// The catalogue browser.
class ZVKitBrowserService
{
public:
    virtual ~ZVKitBrowserService() = default;

    // Opens the store object (a track, release, chart or label) in a tab of its own, or the
    // open tab that shows it; makeActive brings the browser and the tab to the front.
    virtual void showObject(const ZVObjectPtr &object, bool makeActive) = 0;
    // Opens the performer's page the same way.
    virtual void showPerformer(const ZVPerformerPtr &performer, bool makeActive) = 0;
    // Opens a store search for the text.
    virtual void searchForAllMatching(const QString &text) = 0;
};

// What the application knows of an item beyond the store's own data.
class ZVKitItemState
{
public:
    virtual ~ZVKitItemState() = default;

    // Bought already (and not to be bought again).
    virtual bool hasBeenPurchased(const ZVItem &item) = 0;
    // Not for sale to this account: outside its territory, or only sold as part of an album.
    virtual bool isPurchaseRestricted(const ZVItem &item) = 0;
    virtual bool isInCrate(const ZVItem &item) = 0;
    // The of-interest relevance is the store object's own relevance(), which the store
    // client computes through the hook the application installs.
};

namespace ZVKitServices {

ZVKitPlayerService *player();
void setPlayer(ZVKitPlayerService *player);
ZVKitBrowserService *browser();
void setBrowser(ZVKitBrowserService *browser);
ZVKitItemState *itemState();
void setItemState(ZVKitItemState *state);

// The calls the kit makes, each doing nothing (or answering false) without an
// implementation.
void playbackClicked(QObject *sender);
void play(const std::shared_ptr<ZVPlayerContentProvider> &provider);
void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider);
void showObject(const ZVObjectPtr &object, bool makeActive);
void showPerformer(const ZVPerformerPtr &performer, bool makeActive);
void searchForAllMatching(const QString &text);
bool hasBeenPurchased(const ZVItem &item);
bool isPurchaseRestricted(const ZVItem &item);
bool isInCrate(const ZVItem &item);

} // namespace ZVKitServices
