/*
 * Routes the lists' requests through a table of replaceable functions. Calls that need an item or
 * a menu drop a null one; the rest pick the current function from shared() through orDefault,
 * which falls back to the one from defaults() when the entry is empty. The table is read again on
 * each call, so a replacement takes effect at once, also for menus already attached. The defaults
 * forward to the browser controller, the spacer view and ZVServices.
 */
#include "ZVBrowserListServices.h"

#include "ZVBrowserController.h"
#include "ZVBrowserSpacerView.h"
#include "ZVLabel.h"
#include "ZVRelease.h"
#include "ZVServices.h"

#include "objectstore/ManagedObject.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

// The of-interest controller posts it under this name; the lists only listen.
const QString ZVListOfInterestMatchCriteriaDidChange
    = QStringLiteral("ZVOfInterestMatchCriteriaDidChange");

ZVBrowserListServices &ZVBrowserListServices::shared()
{
    // Filled from defaults() on the first call and returned by reference, so assigning to a member
    // changes it for the whole process.
    static ZVBrowserListServices services = defaults();
    return services;
}

ZVBrowserListServices ZVBrowserListServices::defaults()
{
    ZVBrowserListServices services;
    // The browser is fetched inside the lambda, so building the table does not create it.
    services.showRelease
        = [](const ZVReleasePtr &release, const ZVTrackPtr &track, bool makeActive) {
              ZVBrowserController::sharedInstance().showRelease(release, track, makeActive);
          };
    services.showLabel = [](const ZVLabelPtr &label, bool makeActive) {
        ZVBrowserController::sharedInstance().showLabel(label, makeActive);
    };
    services.showEchofindForTrack = [](const ZVTrackPtr &track, bool makeActive) {
        ZVBrowserController::sharedInstance().showEchofindForTrack(track, makeActive);
    };
    services.makeBrowserSpacerView
        = [](QWidget *parent) -> QWidget * { return new ZVBrowserSpacerView(parent); };
    services.crateMenuItemsForItem
        = [](const ZVItemPtr &item, QObject *parent, std::function<void(const QVariant &)> choose) {
              // The crate travels to the caller as a QVariant holding a ManagedObjectPtr, and
              // addToCrate below unpacks it with the same type, so the two must change together.
              return ZVServices::crateMenuItems(
                  item, parent, [choose](const zv::ManagedObjectPtr &crate) {
                      choose(QVariant::fromValue(crate));
                  });
          };
    services.addToCrate = [](const QVariant &crate, const ZVItemPtr &item) {
        ZVServices::addToCrate(crate.value<zv::ManagedObjectPtr>(), item);
    };
    services.addItemToDefaultCrate = [](const ZVItemPtr &item, bool notify) {
        ZVServices::addItemToDefaultCrate(item, notify);
    };
    services.ofInterestMenuNeedsUpdate
        = [](QMenu *menu) { ZVServices::ofInterestMenuNeedsUpdate(menu); };
    return services;
}

namespace {

// Returns the function itself when it is set, otherwise the same member of a private set of
// defaults. That set is static, so the returned reference stays valid, and it is separate from
// shared(), so clearing a member there does not empty the fallback.
template<class F>
const F &orDefault(const F &function, F ZVBrowserListServices::*member)
{
    if (function)
        return function;
    static const ZVBrowserListServices fallback = ZVBrowserListServices::defaults();
    return fallback.*member;
}

} // namespace

void ZVBrowserListServices::openRelease(const ZVReleasePtr &release, const ZVTrackPtr &track,
                                        bool makeActive)
{
    // Only the release is required; a null track is passed on as it is.
    if (release)
        orDefault(shared().showRelease, &ZVBrowserListServices::showRelease)(release, track,
                                                                             makeActive);
}

void ZVBrowserListServices::openLabel(const ZVLabelPtr &label, bool makeActive)
{
    if (label)
        orDefault(shared().showLabel, &ZVBrowserListServices::showLabel)(label, makeActive);
}

void ZVBrowserListServices::openEchofind(const ZVTrackPtr &track, bool makeActive)
{
    if (track)
        orDefault(shared().showEchofindForTrack,
                  &ZVBrowserListServices::showEchofindForTrack)(track, makeActive);
}

QWidget *ZVBrowserListServices::newBrowserSpacerView(QWidget *parent)
{
    return orDefault(shared().makeBrowserSpacerView,
                     &ZVBrowserListServices::makeBrowserSpacerView)(parent);
}

QList<QAction *> ZVBrowserListServices::crateMenuItems(const ZVItemPtr &item, QObject *parent,
                                                       std::function<void(const QVariant &)> choose)
{
    if (!item)
        return {};
    return orDefault(shared().crateMenuItemsForItem, &ZVBrowserListServices::crateMenuItemsForItem)(
        item, parent, std::move(choose));
}

void ZVBrowserListServices::addItemToCrate(const QVariant &crate, const ZVItemPtr &item)
{
    if (item)
        orDefault(shared().addToCrate, &ZVBrowserListServices::addToCrate)(crate, item);
}

void ZVBrowserListServices::addToDefaultCrate(const ZVItemPtr &item, bool notify)
{
    if (item)
        orDefault(shared().addItemToDefaultCrate,
                  &ZVBrowserListServices::addItemToDefaultCrate)(item, notify);
}

void ZVBrowserListServices::attachOfInterestMenu(QMenu *menu)
{
    if (!menu)
        return;
    QPointer<QMenu> guarded(menu);
    // The menu is also the connection's context, so the connection ends with it. Each call adds
    // another connection: attaching the same menu twice fills it twice per opening.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [guarded] {
        if (guarded)
            orDefault(shared().ofInterestMenuNeedsUpdate,
                      &ZVBrowserListServices::ofInterestMenuNeedsUpdate)(guarded);
    });
}
