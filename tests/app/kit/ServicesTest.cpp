/*
 * Checks key-path reading over store objects and plain maps, and the static ZVServices calls that
 * pass work on to whichever player, crate or of-interest service is installed. The services are
 * stood in by small recorders that keep their arguments, so a test installs one, makes a static
 * call and then looks at what arrived. The installed services are state shared by the whole
 * process. The calls are therefore tried first with nothing installed, and no recorder may stay
 * installed once its scope ends.
 */
#include "ZVKeyValue.h"
#include "ZVServices.h"
#include "ZVPlayerContentProvider.h"

#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVTrack.h"

#include "ui/ArrayController.h"

#include <QAction>
#include <QMenu>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a track held only by shared pointer. The label is optional: an empty text leaves the
// track without one, otherwise its identifier is the track's plus 1000, so track 1 gets label
// 1001.
ZVTrackPtr makeTrack(qint64 identifier, const QString &name, const QString &label = {})
{
    auto track = std::make_shared<ZVTrack>();
    track->setIdentifier(identifier);
    track->setName(name);
    if (!label.isEmpty()) {
        auto record = std::make_shared<ZVLabel>();
        record->setIdentifier(identifier + 1000);
        record->setName(label);
        track->setLabel(record);
    }
    return track;
}

// Takes the calls in place of a real player and plays nothing. It keeps the provider it was given
// rather than a copy, so a test can compare pointers.
class RecordingPlayer : public QObject, public ZVPlayerService
{
public:
    void playbackClicked(QObject *) override { ++clicks; }
    void play(const std::shared_ptr<ZVPlayerContentProvider> &provider) override
    {
        played = provider;
    }
    void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider) override
    {
        queued = provider;
    }

    int clicks = 0;
    // Both stay null until the matching call arrives, and a later call replaces the earlier
    // provider.
    std::shared_ptr<ZVPlayerContentProvider> played, queued;
};

} // namespace

TEST(KitKeyValue, StoreObjectsAndRecordsShareOnePath)
{
    const ZVTrackPtr track = makeTrack(1, "Skyline", "Halcyon Tapes");
    const QVariant row = zvObjectVariant(track);
    // The track sits under a key of a plain map, so a path has to cross from a map entry into an
    // object's properties.
    const QVariant wrapped = QVariantMap{{"object", row}, {"when", 3}};

    struct Case
    {
        QVariant row;
        const char *path;
        QVariant expected;
    };
    // The path "object.label.name" goes through the map entry, the track and its label in turn. An
    // unknown key and an empty row both give an invalid QVariant instead of failing.
    const std::vector<Case> cases{
        {row, "name", "Skyline"},
        {row, "label.name", "Halcyon Tapes"},
        {row, "self.name", "Skyline"},
        {wrapped, "object.label.name", "Halcyon Tapes"},
        {wrapped, "when", 3},
        {wrapped, "object.nothing", QVariant()},
        {QVariant(), "name", QVariant()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zvValueForKeyPath(c.row, c.path), c.expected) << c.path;
    // Compares pointers: the path must hand back the same track, not an equal one.
    EXPECT_EQ(zv::archivableCast<ZVTrack>(zvValueForKeyPath(wrapped, "object")), track);

    // Installed, it is what every array controller reads through.
    zvInstallKeyPathAccessor();
    // The rows go in as "b", "A", so finding "A" in row 0 shows that the sort read the names
    // through the accessor.
    zv::ArrayController controller;
    controller.setContent({zvObjectVariant(makeTrack(2, "b")), zvObjectVariant(makeTrack(3, "A"))});
    controller.setSortDescriptors({{"name", true, zv::SortComparison::CaseInsensitiveCompare}});
    EXPECT_EQ(controller.valueForKeyPath(controller.arrangedObjectAt(0), "name"), "A");
}

TEST(KitServices, ContentProvidersReachTheInstalledPlayerOnly)
{
    const QVariantList rows{zvObjectVariant(makeTrack(1, "one")),
                            zvObjectVariant(makeTrack(2, "two")),
                            zvObjectVariant(makeTrack(3, "three"))};
    // The selected item is found by identity, not by an equal copy.
    auto provider = ZVPlayerContentProvider::withTracks(rows, rows.at(1));
    EXPECT_EQ(provider->selectionIndexes(), QList<qsizetype>{1});
    EXPECT_EQ(provider->selectedItems().value(0)->name(), "two");
    // This track has the identifier and name of row 1 but is another object, so nothing is
    // selected.
    EXPECT_TRUE(ZVPlayerContentProvider::withTracks(rows, zvObjectVariant(makeTrack(2, "two")))
                    ->selectionIndexes()
                    .isEmpty());
    // With no selected item given, the first row is selected.
    EXPECT_EQ(ZVPlayerContentProvider::withContent(rows)->selectionIndexes(), QList<qsizetype>{0});

    // Without a player nothing happens.
    ZVServices::setPlayer(nullptr);
    // Both calls must simply return, as there is nobody to receive them.
    provider->play();
    ZVServices::playbackClicked(nullptr);

    {
        // The recorder lives only in this block, so that its destructor has run before the check
        // for a null player below.
        RecordingPlayer player;
        ZVServices::setPlayer(&player);
        provider->play();
        // Changing the selection does not make a new provider: the one played and the one queued
        // are the same object.
        provider->setSelectionIndexes({0, 2});
        provider->addToPlaylist();
        ZVServices::playbackClicked(nullptr);
        EXPECT_EQ(player.played, provider);
        EXPECT_EQ(player.queued, provider);
        EXPECT_EQ(player.clicks, 1);
    }
    // A destroyed player counts as none.
    EXPECT_EQ(ZVServices::player(), nullptr);
    provider->play();

    // The item state answers no until the application installs one.
    ZVTrack track;
    // These answers depend on no item state service being installed at this point.
    EXPECT_FALSE(ZVServices::hasBeenPurchased(track));
    EXPECT_FALSE(ZVServices::isPurchaseRestricted(track));
    EXPECT_FALSE(ZVServices::isInCrate(track));
}

namespace {

// The crates and the of-interest section as a test stands them in: one crate entry per name.
class RecordingCrates : public QObject, public ZVCrateService
{
public:
    // Gives two entries for whatever item is passed. They are children of the parent, which
    // deletes them; with a null parent the caller would have to.
    QList<QAction *> menuItemsForItem(const ZVItemPtr &, QObject *parent,
                                      CrateChosen chosen) override
    {
        QList<QAction *> entries;
        for (const char *name : {"Warm-up", "Peak"}) {
            auto *entry = new QAction(QString::fromLatin1(name), parent);
            // The callback is captured by value because the entry may be triggered long after this
            // method has returned. It is called with a null crate.
            QObject::connect(entry, &QAction::triggered, entry, [chosen] { chosen(nullptr); });
            entries.append(entry);
        }
        return entries;
    }
    QMenu *menuForItem(const ZVItemPtr &item, QWidget *parent, CrateChosen chosen) override
    {
        auto *menu = new QMenu(QStringLiteral("Crates"), parent);
        // The menu is passed as the parent because addActions() does not take ownership; this way
        // the entries go when the menu goes.
        menu->addActions(menuItemsForItem(item, menu, std::move(chosen)));
        return menu;
    }
    void addToCrate(const std::shared_ptr<zv::ManagedObject> &, const ZVItemPtr &item) override
    {
        added.append(item);
    }
    void addItemToDefaultCrate(const ZVItemPtr &item, bool notify) override
    {
        toDefault.append(item);
        notified = notify;
    }

    QList<ZVItemPtr> added, toDefault;
    bool notified = false;
};

class RecordingOfInterest : public QObject, public ZVOfInterestService
{
public:
    void menuNeedsUpdate(QMenu *menu) override { filled.append(menu); }
    void setPerformersOfInterest(const QList<ZVPerformerPtr> &performers, bool ofInterest) override
    {
        // Each call replaces the list, and a call with false empties it whatever performers it
        // names.
        followed = ofInterest ? performers : QList<ZVPerformerPtr>();
    }
    QList<QMenu *> filled;
    QList<ZVPerformerPtr> followed;
};

} // namespace

TEST(Services, CratesAndOfInterestAnswerNothingUntilInstalledThenReachTheirService)
{
    const ZVTrackPtr track = makeTrack(7, "Seven");
    auto performer = std::make_shared<ZVPerformer>();
    QMenu ofInterestMenu;
    // The menu is attached once, before any service exists, yet it must reach the one installed
    // later. The service therefore has to be looked up each time the menu is about to show, not
    // when it is attached.
    ZVServices::attachOfInterestMenu(&ofInterestMenu);

    // Nothing installed: no entries, an empty "Crates" menu, no calls, no playing track.
    EXPECT_TRUE(ZVServices::crateMenuItems(track, nullptr, [](const auto &) {}).isEmpty());
    // Without a parent widget the menu belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> empty(ZVServices::crateMenu(track, nullptr, [](const auto &) {}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title(), "Crates");
    EXPECT_TRUE(empty->actions().isEmpty());
    ZVServices::addItemToDefaultCrate(track, true);
    ZVServices::setPerformersOfInterest({performer}, true);
    // Emits the signal by hand, so the menu never has to open.
    Q_EMIT ofInterestMenu.aboutToShow();
    EXPECT_FALSE(ZVServices::isPlaying());

    RecordingCrates crates;
    RecordingOfInterest ofInterest;
    ZVServices::setCrates(&crates);
    ZVServices::setOfInterest(&ofInterest);
    int chosen = 0;
    // The recorder serves as the parent and so owns the entries.
    const QList<QAction *> entries
        = ZVServices::crateMenuItems(track, &crates, [&](const auto &) { ++chosen; });
    ASSERT_EQ(entries.size(), 2);
    entries.at(1)->trigger();
    EXPECT_EQ(chosen, 1);
    std::unique_ptr<QMenu> menu(ZVServices::crateMenu(track, nullptr, [](const auto &) {}));
    EXPECT_EQ(menu->actions().size(), 2);
    ZVServices::addItemToDefaultCrate(track, false);
    // One item only: the call made before the service was installed was dropped, not kept for
    // later.
    EXPECT_EQ(crates.toDefault, QList<ZVItemPtr>{track});
    EXPECT_FALSE(crates.notified);
    ZVServices::setPerformersOfInterest({performer}, true);
    EXPECT_EQ(ofInterest.followed, QList<ZVPerformerPtr>{performer});
    Q_EMIT ofInterestMenu.aboutToShow();
    // Filled once although the signal was emitted twice, since the first time nobody was
    // installed.
    EXPECT_EQ(ofInterest.filled, QList<QMenu *>{&ofInterestMenu});

    // Both recorders are locals, so they are taken out before they are destroyed.
    ZVServices::setCrates(nullptr);
    ZVServices::setOfInterest(nullptr);
}
