#pragma once

#include "ZVModelTypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QObject;
class QWidget;
class ZVPlayerContentProvider;

namespace zv {
class ManagedObject;
}

// The one seam between the libraries: what a library asks of a subsystem built above it.
// Each subsystem offers one interface here; its implementation (the player controller, the
// browser, the crates, the of-interest controller, the shell's item rules) is installed by
// the application when it starts, and a test installs an object of its own in its place.
// Until an interface is installed its calls do nothing and its questions answer false or
// nothing, so each library works on its own in tests and tools.
//
// Every implementation must also be a QObject: it is held as a back reference and counts as
// gone when its object is destroyed. Main thread only.

// The preview player.
class ZVPlayerService
{
public:
    virtual ~ZVPlayerService() = default;

    // Stops playback when playing; otherwise resumes a paused track; otherwise, when the
    // focus of the active window is an item table, sends it "listen:" with the sender.
    virtual void playbackClicked(QObject *sender) = 0;
    // Plays the provider's first selected item at once and makes it the current content.
    virtual void play(const std::shared_ptr<ZVPlayerContentProvider> &provider) = 0;
    // Queues every selected item of the provider into the playlist without playing.
    virtual void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider) = 0;
    // A track is playing (not paused, not stopped).
    virtual bool isPlaying() const { return false; }
};

// The catalogue browser.
class ZVBrowserService
{
public:
    virtual ~ZVBrowserService() = default;

    // Opens the store object (a track, release, chart or label) in a tab of its own, or the
    // open tab that shows it; makeActive brings the browser and the tab to the front.
    virtual void showObject(const ZVObjectPtr &object, bool makeActive) = 0;
    // Opens the performer's page the same way.
    virtual void showPerformer(const ZVPerformerPtr &performer, bool makeActive) = 0;
    // Opens a store search for the text.
    virtual void searchForAllMatching(const QString &text) = 0;
    // Opens the release, with the track selected when one is given and the tab is new.
    // Unless overridden: the release as any store object.
    virtual void showRelease(const ZVReleasePtr &release, const ZVTrackPtr &track,
                             bool makeActive);
    // Opens the tracks similar to the track. Unless overridden: nothing.
    virtual void showEchofindForTrack(const ZVTrackPtr &track, bool makeActive);
};

// What the application knows of an item beyond the store's own data: the shell's item rules.
class ZVItemStateService
{
public:
    virtual ~ZVItemStateService() = default;

    // Bought already (and not to be bought again).
    virtual bool hasBeenPurchased(const ZVItem &item) = 0;
    // Not for sale to this account: outside its territory, or only sold as part of an album.
    virtual bool isPurchaseRestricted(const ZVItem &item) = 0;
    virtual bool isInCrate(const ZVItem &item) = 0;
    // The of-interest relevance is the store object's own relevance(), which the store
    // client computes through the hook the application installs.
};

// The crates: adding store items to them under the crate rules.
class ZVCrateService
{
public:
    virtual ~ZVCrateService() = default;

    // Called with the crate of the chosen entry.
    using CrateChosen = std::function<void(const std::shared_ptr<zv::ManagedObject> &crate)>;

    // One "Add to crate" entry per crate, ordered by name, each made a child of parent and
    // calling chosen with its crate; an entry is disabled (with the reason as tooltip) where
    // the item cannot go into that crate. Empty on a store error.
    virtual QList<QAction *> menuItemsForItem(const ZVItemPtr &item, QObject *parent,
                                              CrateChosen chosen) = 0;
    // A menu titled "Crates" holding those entries.
    virtual QMenu *menuForItem(const ZVItemPtr &item, QWidget *parent, CrateChosen chosen) = 0;
    // Adds the item to the crate under the crate rules (with their questions).
    virtual void addToCrate(const std::shared_ptr<zv::ManagedObject> &crate,
                            const ZVItemPtr &item) = 0;
    // Adds the item to the default crate; with notify a desktop notice says so.
    virtual void addItemToDefaultCrate(const ZVItemPtr &item, bool notify) = 0;
};

// The artists, labels and genres of interest.
class ZVOfInterestService
{
public:
    virtual ~ZVOfInterestService() = default;

    // Fills an of-interest context menu from its items' tags before it opens, for the items
    // selected in the table it belongs to.
    virtual void menuNeedsUpdate(QMenu *menu) = 0;
    // Adds the performers to those of interest, or removes them, and saves the store.
    virtual void setPerformersOfInterest(const QList<ZVPerformerPtr> &performers,
                                         bool ofInterest) = 0;
};

namespace ZVServices {

ZVPlayerService *player();
void setPlayer(ZVPlayerService *player);
ZVBrowserService *browser();
void setBrowser(ZVBrowserService *browser);
ZVItemStateService *itemState();
void setItemState(ZVItemStateService *state);
ZVCrateService *crates();
void setCrates(ZVCrateService *crates);
ZVOfInterestService *ofInterest();
void setOfInterest(ZVOfInterestService *ofInterest);

// The calls, each doing nothing (or answering false or nothing) without an implementation.
void playbackClicked(QObject *sender);
void play(const std::shared_ptr<ZVPlayerContentProvider> &provider);
void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider);
bool isPlaying();
void showObject(const ZVObjectPtr &object, bool makeActive);
void showPerformer(const ZVPerformerPtr &performer, bool makeActive);
void searchForAllMatching(const QString &text);
void showRelease(const ZVReleasePtr &release, const ZVTrackPtr &track, bool makeActive);
void showLabel(const ZVLabelPtr &label, bool makeActive);
void showEchofindForTrack(const ZVTrackPtr &track, bool makeActive);
bool hasBeenPurchased(const ZVItem &item);
bool isPurchaseRestricted(const ZVItem &item);
bool isInCrate(const ZVItem &item);
QList<QAction *> crateMenuItems(const ZVItemPtr &item, QObject *parent,
                                ZVCrateService::CrateChosen chosen);
// An empty "Crates" menu without the crates.
QMenu *crateMenu(const ZVItemPtr &item, QWidget *parent, ZVCrateService::CrateChosen chosen);
void addToCrate(const std::shared_ptr<zv::ManagedObject> &crate, const ZVItemPtr &item);
void addItemToDefaultCrate(const ZVItemPtr &item, bool notify);
// Makes the menu fill itself through the of-interest service each time before it opens.
void attachOfInterestMenu(QMenu *menu);
void ofInterestMenuNeedsUpdate(QMenu *menu);
void setPerformersOfInterest(const QList<ZVPerformerPtr> &performers, bool ofInterest);

} // namespace ZVServices
