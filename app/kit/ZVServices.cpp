/*
 * Holds one replaceable implementation per service interface and forwards the application's calls
 * to it. Each forwarding function fetches the current service at the moment of the call, checks it
 * and the objects the call depends on, and otherwise does nothing or returns a neutral answer.
 * Callers therefore need no checks of their own, and a service installed later is picked up by the
 * next call. The functions keep no other state.
 */
#include "ZVServices.h"

#include "ZVInterfacePointer.h"
#include "ZVLabel.h"
#include "ZVRelease.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QObject>
#include <QPointer>

namespace {

// The one installed service of each interface.
template<class Service>
ZVInterfacePointer<Service> &installed()
{
    // Each interface type instantiates its own static, created on first use; returning it by
    // reference lets getter and setter share it.
    static ZVInterfacePointer<Service> one;
    return one;
}

} // namespace

// The track is dropped here; an implementation that can select it overrides this.
void ZVBrowserService::showRelease(const ZVReleasePtr &release, const ZVTrackPtr &, bool makeActive)
{
    showObject(release, makeActive);
}

void ZVBrowserService::showEchofindForTrack(const ZVTrackPtr &, bool) {}

namespace ZVServices {

// Null while no player is installed, so direct callers must check; the functions further down do
// so themselves.
ZVPlayerService *player()
{
    return installed<ZVPlayerService>().get();
}

void setPlayer(ZVPlayerService *player)
{
    installed<ZVPlayerService>().set(player);
}

ZVBrowserService *browser()
{
    return installed<ZVBrowserService>().get();
}

void setBrowser(ZVBrowserService *browser)
{
    installed<ZVBrowserService>().set(browser);
}

ZVItemStateService *itemState()
{
    return installed<ZVItemStateService>().get();
}

void setItemState(ZVItemStateService *state)
{
    installed<ZVItemStateService>().set(state);
}

ZVCrateService *crates()
{
    return installed<ZVCrateService>().get();
}

void setCrates(ZVCrateService *crates)
{
    installed<ZVCrateService>().set(crates);
}

ZVOfInterestService *ofInterest()
{
    return installed<ZVOfInterestService>().get();
}

void setOfInterest(ZVOfInterestService *ofInterest)
{
    installed<ZVOfInterestService>().set(ofInterest);
}

void playbackClicked(QObject *sender)
{
    if (ZVPlayerService *service = player())
        service->playbackClicked(sender);
}

// A null provider is dropped here, so implementations are not handed one by this route.
void play(const std::shared_ptr<ZVPlayerContentProvider> &provider)
{
    if (ZVPlayerService *service = player(); service && provider)
        service->play(provider);
}

void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider)
{
    if (ZVPlayerService *service = player(); service && provider)
        service->addToPlaylist(provider);
}

bool isPlaying()
{
    // A missing player counts as not playing.
    ZVPlayerService *service = player();
    return service && service->isPlaying();
}

void showObject(const ZVObjectPtr &object, bool makeActive)
{
    if (ZVBrowserService *service = browser(); service && object)
        service->showObject(object, makeActive);
}

void showPerformer(const ZVPerformerPtr &performer, bool makeActive)
{
    if (ZVBrowserService *service = browser(); service && performer)
        service->showPerformer(performer, makeActive);
}

void searchForAllMatching(const QString &text)
{
    if (ZVBrowserService *service = browser())
        service->searchForAllMatching(text);
}

// Only the release is required; the track is passed on even when null.
void showRelease(const ZVReleasePtr &release, const ZVTrackPtr &track, bool makeActive)
{
    if (ZVBrowserService *service = browser(); service && release)
        service->showRelease(release, track, makeActive);
}

// Labels have no call of their own in the browser interface, so they go as store objects, and
// showObject makes the null checks.
void showLabel(const ZVLabelPtr &label, bool makeActive)
{
    showObject(label, makeActive);
}

void showEchofindForTrack(const ZVTrackPtr &track, bool makeActive)
{
    if (ZVBrowserService *service = browser(); service && track)
        service->showEchofindForTrack(track, makeActive);
}

// Without the item rules the answer is false, so an item then reads as not purchased; the two
// questions below work alike.
bool hasBeenPurchased(const ZVItem &item)
{
    ZVItemStateService *state = itemState();
    return state && state->hasBeenPurchased(item);
}

bool isPurchaseRestricted(const ZVItem &item)
{
    ZVItemStateService *state = itemState();
    return state && state->isPurchaseRestricted(item);
}

bool isInCrate(const ZVItem &item)
{
    ZVItemStateService *state = itemState();
    return state && state->isInCrate(item);
}

QList<QAction *> crateMenuItems(const ZVItemPtr &item, QObject *parent,
                                ZVCrateService::CrateChosen chosen)
{
    // A missing service or item gives an empty list, and chosen is then never called.
    ZVCrateService *service = crates();
    if (!service || !item)
        return {};
    return service->menuItemsForItem(item, parent, std::move(chosen));
}

QMenu *crateMenu(const ZVItemPtr &item, QWidget *parent, ZVCrateService::CrateChosen chosen)
{
    if (ZVCrateService *service = crates(); service && item)
        return service->menuForItem(item, parent, std::move(chosen));
    // The fallback is an empty menu rather than null, so callers can use it as usual. It belongs
    // to parent; with a null parent the caller must delete it.
    return new QMenu(QCoreApplication::translate("ZVCrateUtils", "Crates"), parent);
}

// Service, crate and item must all be present, or nothing is added.
void addToCrate(const std::shared_ptr<zv::ManagedObject> &crate, const ZVItemPtr &item)
{
    if (ZVCrateService *service = crates(); service && crate && item)
        service->addToCrate(crate, item);
}

void addItemToDefaultCrate(const ZVItemPtr &item, bool notify)
{
    if (ZVCrateService *service = crates(); service && item)
        service->addItemToDefaultCrate(item, notify);
}

void ofInterestMenuNeedsUpdate(QMenu *menu)
{
    if (ZVOfInterestService *service = ofInterest(); service && menu)
        service->menuNeedsUpdate(menu);
}

// The service is looked up at each opening, so a menu may be attached before the service is
// installed. Attach a menu once: a second call adds a second connection, and the menu would be
// filled twice per opening.
void attachOfInterestMenu(QMenu *menu)
{
    if (!menu)
        return;
    QPointer<QMenu> guarded(menu);
    // With the menu as context object, the connection ends when the menu is destroyed.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [guarded] {
        if (guarded)
            ofInterestMenuNeedsUpdate(guarded);
    });
}

void setPerformersOfInterest(const QList<ZVPerformerPtr> &performers, bool ofInterest)
{
    // The bool parameter hides the function of the same name, so the qualified name is needed to
    // reach the service. An empty list stops here, sparing the service a call with nothing to
    // change.
    if (ZVOfInterestService *service = ZVServices::ofInterest(); service && !performers.isEmpty())
        service->setPerformersOfInterest(performers, ofInterest);
}

} // namespace ZVServices
