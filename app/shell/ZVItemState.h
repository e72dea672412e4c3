#pragma once

#include "ZVModelTypes.h"

#include <QList>
#include <QString>

class ZVItem;
class ZVObject;

// The application's knowledge of the store's items: whether one can be bought and why not,
// whether it is restricted, bought, in a crate, playing or played, and its of-interest
// relevance. Functions over the store client's classes, which know nothing of these.
// What they ask of the crates, the player and the local store goes to the registered
// application (AppControllerInterface); without one an item is in no crate, bought by no one,
// not playing and not played. Main thread only (they read the main context, the player and
// the crates).
namespace ZVItemState {

// The reasons canPurchase() gives.
inline constexpr QLatin1StringView kAlreadyInCrate{"This item is already in one of your crates"};
inline constexpr QLatin1StringView kNotInTerritory{"This item is not available in your territory"};
inline constexpr QLatin1StringView kAlbumOnly{
    "This item can only be purchased as part of an album"};
inline constexpr QLatin1StringView kAlreadyPurchased{"You have already purchased this item"};
inline constexpr QLatin1StringView kReleaseInCrate{
    "This item is already in one of your crates as part of a release"};
inline constexpr QLatin1StringView kChartInCrate{
    "This item is already in one of your crates as part of a chart"};
inline constexpr QLatin1StringView kReleaseTrackNotInTerritory{
    "One or more of the tracks in this release are not available in your territory"};
inline constexpr QLatin1StringView kChartTrackNotInTerritory{
    "One or more of the tracks in this chart are not available in your territory"};

// Installs the rules as the kit's item state and the store client's relevance hook;
// uninstall() removes both.
void install();
void uninstall();

// True when the item may go into a crate; otherwise false with the reason in *reason. The
// rules for tracks, releases and charts come first, then those of every item; the first
// failing rule gives the reason.
bool canPurchase(const ZVItem &item, QString *reason = nullptr);
// Outside the territory, or sold only with an album or a mix (a release or chart: itself
// or any of its tracks).
bool isPurchaseRestricted(const ZVItem &item);
// Bought already, while "addAlreadyPurchasedItems" is off.
bool hasBeenPurchased(const ZVItem &item);
bool isInCrate(const ZVItem &item);
// The player's current track is this track (or is of this release or chart), playing or
// paused.
bool isPlaying(const ZVItem &item);
bool played(const ZVItem &item);

// The of-interest relevance: 0 not computed, 1 no, 2 yes. An item follows its performers and
// label; a chart, performer, label or genre counts its entries of interest in the store.
int relevance(const ZVObject &object);
// Stores the value; on an item also on its label, genre and performers.
void setRelevance(ZVObject &object, int relevance);

// Over a list of items: the distinct performers, labels or genres (one per identifier);
// all of them (performers, then labels, then genres); those of interest or not.
QList<ZVPerformerPtr> allPerformersForItems(const QList<ZVItemPtr> &items);
QList<ZVLabelPtr> allLabelsForItems(const QList<ZVItemPtr> &items);
QList<ZVGenrePtr> allGenresForItems(const QList<ZVItemPtr> &items);
QList<ZVObjectPtr> allItemsForItems(const QList<ZVItemPtr> &items);
QList<ZVObjectPtr> allOfInterestItemsForItems(const QList<ZVItemPtr> &items);
QList<ZVObjectPtr> allNoneOfInterestItemsForItems(const QList<ZVItemPtr> &items);
QList<ZVPerformerPtr> allOfInterestPerformersForItems(const QList<ZVItemPtr> &items);
QList<ZVLabelPtr> allOfInterestLabelsForItems(const QList<ZVItemPtr> &items);
QList<ZVGenrePtr> allOfInterestGenresForItems(const QList<ZVItemPtr> &items);

} // namespace ZVItemState
