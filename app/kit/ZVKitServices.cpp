/*
 * Keeps one slot for each of three services and forwards the kit's calls to whatever is installed
 * at that moment. Each forwarding function fetches its service through the slot's get() on every
 * call, so installing, replacing or destroying an implementation takes effect from the next call.
 */
#include "ZVKitServices.h"

#include <QObject>
#include <QPointer>

namespace {

// One installed half: the interface and the QObject that it is, which bounds its lifetime.
template<class Service>
struct Installed
{
    // This clears itself when the object is destroyed, but the raw pointer beside it does not, so
    // the service must be read through get().
    QPointer<QObject> object;
    Service *service = nullptr;

    Service *get() const { return object ? service : nullptr; }
    void set(Service *value)
    {
        // The interfaces do not derive from QObject, so this is a run-time cross-cast from the
        // interface to the object that implements it.
        QObject *asObject = dynamic_cast<QObject *>(value);
        Q_ASSERT_X(!value || asObject, "ZVKitServices", "a kit service must be a QObject");
        object = asObject;
        // Where assertions are compiled out, a value that is not a QObject leaves the slot empty,
        // just as nullptr does.
        service = asObject ? value : nullptr;
    }
};

Installed<ZVKitPlayerService> &installedPlayer()
{
    // Created on first use, so the slot is ready however early it is asked for.
    static Installed<ZVKitPlayerService> installed;
    return installed;
}

Installed<ZVKitBrowserService> &installedBrowser()
{
    static Installed<ZVKitBrowserService> installed;
    return installed;
}

Installed<ZVKitItemState> &installedItemState()
{
    static Installed<ZVKitItemState> installed;
    return installed;
}

} // namespace

namespace ZVKitServices {

ZVKitPlayerService *player()
{
    return installedPlayer().get();
}

void setPlayer(ZVKitPlayerService *player)
{
    // Replaces the earlier player without deleting it; ownership stays outside the slot.
    installedPlayer().set(player);
}

ZVKitBrowserService *browser()
{
    return installedBrowser().get();
}

void setBrowser(ZVKitBrowserService *browser)
{
    installedBrowser().set(browser);
}

ZVKitItemState *itemState()
{
    return installedItemState().get();
}

void setItemState(ZVKitItemState *state)
{
    installedItemState().set(state);
}

void playbackClicked(QObject *sender)
{
    if (ZVKitPlayerService *service = player())
        service->playbackClicked(sender);
}

void play(const std::shared_ptr<ZVPlayerContentProvider> &provider)
{
    // A null provider is dropped here, so implementations do not receive one through this
    // function.
    if (ZVKitPlayerService *service = player(); service && provider)
        service->play(provider);
}

void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider)
{
    if (ZVKitPlayerService *service = player(); service && provider)
        service->addToPlaylist(provider);
}

void showObject(const ZVObjectPtr &object, bool makeActive)
{
    if (ZVKitBrowserService *service = browser(); service && object)
        service->showObject(object, makeActive);
}

void showPerformer(const ZVPerformerPtr &performer, bool makeActive)
{
    if (ZVKitBrowserService *service = browser(); service && performer)
        service->showPerformer(performer, makeActive);
}

void searchForAllMatching(const QString &text)
{
    // The text is passed on as it is, even when empty.
    if (ZVKitBrowserService *service = browser())
        service->searchForAllMatching(text);
}

bool hasBeenPurchased(const ZVItem &item)
{
    ZVKitItemState *state = itemState();
    // False can mean either that the item was not bought or that no state is installed; a caller
    // that must tell them apart has to check itemState().
    return state && state->hasBeenPurchased(item);
}

bool isPurchaseRestricted(const ZVItem &item)
{
    ZVKitItemState *state = itemState();
    return state && state->isPurchaseRestricted(item);
}

bool isInCrate(const ZVItem &item)
{
    ZVKitItemState *state = itemState();
    return state && state->isInCrate(item);
}

} // namespace ZVKitServices
