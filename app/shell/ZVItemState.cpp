/*
 * Answers purchase, crate, playback and relevance questions about store objects by combining their
 * own data with what AppControllerInterface reports. The purchase checks run in a fixed order and
 * stop at the first failure, whose text becomes the reason. Relevance comes from the value stored
 * on the object and is worked out when that is 0; the ForItems functions gather distinct
 * performers, labels and genres, and some then filter them by it. install() offers the same
 * functions through one shared Service, and uninstall() withdraws it.
 */
#include "ZVItemState.h"

#include "AppControllerInterface.h"
#include "ZVExtensions.h"
#include "ZVServices.h"

#include "ZVChart.h"
#include "ZVGenre.h"
#include "ZVItem.h"
#include "ZVLabel.h"
#include "ZVObject.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QSet>

#include <array>

namespace ZVItemState {

namespace {

constexpr int kOfInterest = 2;
constexpr int kNotOfInterest = 1;

// The English text is itself the lookup key in the "ZVItem" context, so rewording a constant loses
// its translation and translate() then returns the text as given.
QString translated(const QString &text)
{
    return QCoreApplication::translate("ZVItem", text.toUtf8().constData());
}

// Returns false in every case so that a failing rule can return it directly; reason may be null
// when the caller wants only the answer.
bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

bool addAlreadyPurchasedItems()
{
    return zv::UserDefaults::standard().boolForKey(QStringLiteral("addAlreadyPurchasedItems"));
}

bool crateContains(const ZVItem &item)
{
    AppControllerInterface *app = AppControllerInterface::shared();
    return app && app->crateContainsItem(item);
}

bool alreadyPurchased(const ZVItem &item)
{
    AppControllerInterface *app = AppControllerInterface::shared();
    return app && app->hasItemAlreadyBeenPurchased(item);
}

bool itemIsRestricted(const ZVItem &item)
{
    const QString fulfillment = item.fulfillment();
    return !item.isValidTerritory() || fulfillment == QLatin1String("albumOnly")
           || fulfillment == QLatin1String("mixOnly");
}

// The rules every item shares.
bool itemCanPurchase(const ZVItem &item, QString *reason)
{
    // The crate comes first, so an item that is both in a crate and outside the territory gives
    // the crate reason.
    if (crateContains(item))
        return fail(reason, translated(kAlreadyInCrate));
    if (!item.isValidTerritory())
        return fail(reason, translated(kNotInTerritory));
    const QString fulfillment = item.fulfillment();
    if (fulfillment == QLatin1String("albumOnly") || fulfillment == QLatin1String("mixOnly"))
        return fail(reason, translated(kAlbumOnly));
    return true;
}

bool sameIdentifier(const ZVObject *a, const ZVObject *b)
{
    return a && b && a->identifierValue() && a->identifierValue() == b->identifierValue();
}

// The stored-relevance count of an object of interest: 2 when the store holds an entry, else
// 1 (a failed count answers 1 without keeping it, so it is asked again).
int countedRelevance(const ZVObject &object, const QString &templateName)
{
    const int stored = object.storedRelevance();
    if (stored != 0)
        return stored;
    AppControllerInterface *app = AppControllerInterface::shared();
    zv::ManagedObjectContext *context = app ? app->mainContext() : nullptr;
    // Without the application, its context or an identifier the answer is 1 but is not stored, so
    // a later call can still count.
    if (!context || !object.identifierValue())
        return kNotOfInterest;
    const qint64 count = ZVExtensions::countFor(*context, *object.identifierValue(), templateName);
    if (count < 0)
        return kNotOfInterest;
    const int value = count > 0 ? kOfInterest : kNotOfInterest;
    // The cast lets a const query keep its answer; later calls return it without a new count while
    // the stored value is not 0.
    const_cast<ZVObject &>(object).setStoredRelevance(value);
    return value;
}

// One performer or the label at 2 makes the item 2; the genre is not consulted. The loop stops at
// the first match, so the label is asked only when no performer matched. Performers at 1 with a
// label at 2 give 2, while all of them at 1 give 0, not 1, for an item with nothing stored.
int itemRelevance(const ZVItem &item)
{
    const int stored = item.storedRelevance();
    if (stored != 0)
        return stored;
    const QList<ZVPerformerPtr> performers = item.performers();
    for (const ZVPerformerPtr &performer : performers) {
        if (performer && relevance(*performer) == kOfInterest) {
            const_cast<ZVItem &>(item).setStoredRelevance(kOfInterest);
            return kOfInterest;
        }
    }
    if (const ZVLabelPtr label = item.label(); label && relevance(*label) == kOfInterest) {
        const_cast<ZVItem &>(item).setStoredRelevance(kOfInterest);
        return kOfInterest;
    }
    // Nothing stored: asked again next time, until a match is found.
    return stored;
}

// The kit's item state and the store client's relevance hook, over the functions above.
class Service : public QObject, public ZVItemStateService, public ZVRelevanceHook
{
public:
    // The ZVItemState:: prefix in these methods is needed: without it the name would find the
    // member itself and the call would recurse.
    bool hasBeenPurchased(const ZVItem &item) override
    {
        return ZVItemState::hasBeenPurchased(item);
    }
    bool isPurchaseRestricted(const ZVItem &item) override
    {
        return ZVItemState::isPurchaseRestricted(item);
    }
    bool isInCrate(const ZVItem &item) override { return ZVItemState::isInCrate(item); }
    int relevance(const ZVObject &object) override { return ZVItemState::relevance(object); }
    void setRelevance(ZVObject &object, int value) override
    {
        ZVItemState::setRelevance(object, value);
    }
};

// Returns a reference so that install() and uninstall() can fill and empty the one pointer.
std::shared_ptr<Service> &service()
{
    static std::shared_ptr<Service> instance;
    return instance;
}

// The identifier decides what counts as a duplicate, and the first object met with it is kept. A
// null object or one without an identifier is dropped.
template<class T>
void appendDistinct(QList<std::shared_ptr<T>> &list, QSet<qint64> &seen,
                    const std::shared_ptr<T> &object)
{
    if (!object || !object->identifierValue())
        return;
    if (!seen.contains(*object->identifierValue())) {
        seen.insert(*object->identifierValue());
        list.append(object);
    }
}

// The distinct objects that objectsOf names for the items, in the items' order.
template<class T, class ObjectsOf>
QList<std::shared_ptr<T>> distinctForItems(const QList<ZVItemPtr> &items, ObjectsOf objectsOf)
{
    QList<std::shared_ptr<T>> result;
    // Shared by all the items: performers 5 and 7 on one item and 7 and 9 on the next give 5, 7,
    // 9.
    QSet<qint64> seen;
    for (const ZVItemPtr &item : items) {
        if (!item)
            continue;
        for (const std::shared_ptr<T> &object : objectsOf(*item))
            appendDistinct(result, seen, object);
    }
    return result;
}

template<class T>
QList<std::shared_ptr<T>> ofInterest(const QList<std::shared_ptr<T>> &objects)
{
    QList<std::shared_ptr<T>> result;
    for (const auto &object : objects) {
        if (relevance(*object) == kOfInterest)
            result.append(object);
    }
    return result;
}

} // namespace

void install()
{
    // A repeated install() registers the same Service again. setItemState() gets a bare pointer,
    // so service() has to hold the object until uninstall().
    if (!service())
        service() = std::make_shared<Service>();
    ZVServices::setItemState(service().get());
    ZVObject::setRelevanceHook(service());
}

void uninstall()
{
    // The bare pointer is withdrawn before reset(), which may destroy the Service it points to.
    ZVServices::setItemState(nullptr);
    ZVObject::setRelevanceHook(nullptr);
    service().reset();
}

bool canPurchase(const ZVItem &item, QString *reason)
{
    // A track's own rules run before the shared ones: a track already bought whose release is in a
    // crate reports the purchase. Only this branch looks at purchases, and turning on
    // addAlreadyPurchasedItems skips that rule.
    if (const auto *track = dynamic_cast<const ZVTrack *>(&item)) {
        // These texts are not translated.
        if (!addAlreadyPurchasedItems() && alreadyPurchased(item))
            return fail(reason, kAlreadyPurchased);
        if (const ZVReleasePtr release = track->releaseInfo(); release && crateContains(*release))
            return fail(reason, kReleaseInCrate);
        if (const ZVChartPtr chart = track->chart(); chart && crateContains(*chart))
            return fail(reason, kChartInCrate);
        return itemCanPurchase(item, reason);
    }
    if (const auto *container = dynamic_cast<const ZVTrackContainer *>(&item)) {
        // The shared rules run before the tracks are looked at, so a release already in a crate
        // gives that reason even when one of its tracks is outside the territory.
        if (!itemCanPurchase(item, reason))
            return false;
        const bool chart = dynamic_cast<const ZVChart *>(&item) != nullptr;
        for (const ZVTrackPtr &track : container->tracks()) {
            // Only the territory of a track counts here, not its fulfillment; null tracks are
            // passed over, and a container without tracks passes.
            if (track && !track->isValidTerritory())
                return fail(reason, translated(chart ? kChartTrackNotInTerritory
                                                     : kReleaseTrackNotInTerritory));
        }
        return true;
    }
    return itemCanPurchase(item, reason);
}

bool isPurchaseRestricted(const ZVItem &item)
{
    if (itemIsRestricted(item))
        return true;
    // Tracks get the full test here, fulfillment included. A release with one "albumOnly" track is
    // therefore restricted, although canPurchase() does not refuse it for that track.
    if (const auto *container = dynamic_cast<const ZVTrackContainer *>(&item)) {
        for (const ZVTrackPtr &track : container->tracks()) {
            if (track && itemIsRestricted(*track))
                return true;
        }
    }
    return false;
}

bool hasBeenPurchased(const ZVItem &item)
{
    return alreadyPurchased(item) && !addAlreadyPurchasedItems();
}

bool isInCrate(const ZVItem &item)
{
    return crateContains(item);
}

bool isPlaying(const ZVItem &item)
{
    const ZVTrackPtr current = ZVApplication::currentTrack();
    if (!current)
        return false;
    // The kind of item decides which part of the current track is compared. A track without a
    // release or chart yields null there, which sameIdentifier() answers with false, as it does
    // when identifiers are missing.
    if (dynamic_cast<const ZVTrack *>(&item))
        return sameIdentifier(current.get(), &item);
    if (dynamic_cast<const ZVRelease *>(&item))
        return sameIdentifier(current->releaseInfo().get(), &item);
    if (dynamic_cast<const ZVChart *>(&item))
        return sameIdentifier(current->chart().get(), &item);
    return false;
}

bool played(const ZVItem &item)
{
    AppControllerInterface *app = AppControllerInterface::shared();
    return app && app->hasItemBeenPlayed(item);
}

int relevance(const ZVObject &object)
{
    // This test must stay ahead of the ZVItem one: a chart is also an item and would otherwise
    // take its relevance from its performers and label instead of its own count.
    if (dynamic_cast<const ZVChart *>(&object))
        return countedRelevance(object, QStringLiteral("chartOfInterestForIdentifier"));
    if (const auto *item = dynamic_cast<const ZVItem *>(&object))
        return itemRelevance(*item);
    if (dynamic_cast<const ZVPerformer *>(&object))
        return countedRelevance(object, QStringLiteral("visiblePerformersOfInterest"));
    if (dynamic_cast<const ZVLabel *>(&object))
        return countedRelevance(object, QStringLiteral("visibleLabelsOfInterest"));
    if (dynamic_cast<const ZVGenre *>(&object))
        return countedRelevance(object, QStringLiteral("visibleGenresOfInterest"));
    // Other kinds are not counted; the stored value is returned as it is, 0 included.
    return object.storedRelevance();
}

void setRelevance(ZVObject &object, int value)
{
    object.setStoredRelevance(value);
    // A chart is an item too: its label, genre and performers follow it.
    const auto *item = dynamic_cast<const ZVItem *>(&object);
    if (!item)
        return;
    // The value is written straight onto the related objects, which other items may hold too.
    // After one item is set to 2, another with the same label object and nothing stored also
    // answers 2, while an item that has already stored a value keeps it.
    if (const ZVLabelPtr label = item->label())
        label->setStoredRelevance(value);
    if (const ZVGenrePtr genre = item->genre())
        genre->setStoredRelevance(value);
    for (const ZVPerformerPtr &performer : item->performers()) {
        if (performer)
            performer->setStoredRelevance(value);
    }
}

QList<ZVPerformerPtr> allPerformersForItems(const QList<ZVItemPtr> &items)
{
    return distinctForItems<ZVPerformer>(items,
                                         [](const ZVItem &item) { return item.performers(); });
}

QList<ZVLabelPtr> allLabelsForItems(const QList<ZVItemPtr> &items)
{
    // An item has a single label, so it is wrapped in an array to give distinctForItems()
    // something to loop over; a null label drops out in appendDistinct().
    return distinctForItems<ZVLabel>(items,
                                     [](const ZVItem &item) { return std::array{item.label()}; });
}

QList<ZVGenrePtr> allGenresForItems(const QList<ZVItemPtr> &items)
{
    return distinctForItems<ZVGenre>(items,
                                     [](const ZVItem &item) { return std::array{item.genre()}; });
}

// Duplicates are removed within each kind only, so a performer and a label that both have
// identifier 7 both stay.
QList<ZVObjectPtr> allItemsForItems(const QList<ZVItemPtr> &items)
{
    QList<ZVObjectPtr> result;
    for (const ZVPerformerPtr &performer : allPerformersForItems(items))
        result.append(performer);
    for (const ZVLabelPtr &label : allLabelsForItems(items))
        result.append(label);
    for (const ZVGenrePtr &genre : allGenresForItems(items))
        result.append(genre);
    return result;
}

QList<ZVObjectPtr> allOfInterestItemsForItems(const QList<ZVItemPtr> &items)
{
    return ofInterest(allItemsForItems(items));
}

QList<ZVObjectPtr> allNoneOfInterestItemsForItems(const QList<ZVItemPtr> &items)
{
    QList<ZVObjectPtr> result;
    for (const ZVObjectPtr &object : allItemsForItems(items)) {
        // Anything but 2 lands here, including an object whose count failed, since that also
        // answers 1.
        if (relevance(*object) != kOfInterest)
            result.append(object);
    }
    return result;
}

QList<ZVPerformerPtr> allOfInterestPerformersForItems(const QList<ZVItemPtr> &items)
{
    return ofInterest(allPerformersForItems(items));
}

QList<ZVLabelPtr> allOfInterestLabelsForItems(const QList<ZVItemPtr> &items)
{
    return ofInterest(allLabelsForItems(items));
}

QList<ZVGenrePtr> allOfInterestGenresForItems(const QList<ZVItemPtr> &items)
{
    return ofInterest(allGenresForItems(items));
}

} // namespace ZVItemState
