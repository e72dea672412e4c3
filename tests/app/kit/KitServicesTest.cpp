/*
 * Checks that one key path accessor reads wrapped records, plain maps and invalid variants alike,
 * and that content providers hand themselves to whichever player is installed. Both the accessor
 * and the player are installed through calls that belong to no object, so what one test installs
 * is there for whatever runs after it. The second test therefore starts by setting the player to
 * null, and then lets a recorder on the stack go out of scope to see the installed player vanish
 * with it.
 */
#include "ZVKeyValue.h"
#include "ZVKitServices.h"
#include "ZVPlayerContentProvider.h"

#include "ZVLabel.h"
#include "ZVTrack.h"

#include "ui/ArrayController.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A label record gets an identifier 1000 above its track's, so track 1 carries label 1001. With an
// empty label the track is left without a label record.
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

class RecordingPlayer : public QObject, public ZVKitPlayerService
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
    std::shared_ptr<ZVPlayerContentProvider> played, queued;
};

} // namespace

TEST(KitKeyValue, StoreObjectsAndRecordsShareOnePath)
{
    const ZVTrackPtr track = makeTrack(1, "Skyline", "Halcyon Tapes");
    const QVariant row = zvObjectVariant(track);
    // Mixes a record and a plain number in one map, so that object.label.name has to step from a
    // map key to a track and on to its label.
    const QVariant wrapped = QVariantMap{{"object", row}, {"when", 3}};

    struct Case
    {
        QVariant row;
        const char *path;
        QVariant expected;
    };
    // A key that is missing, or a row that is invalid, gives an invalid QVariant and not a
    // failure.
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
    EXPECT_EQ(zv::archivableCast<ZVTrack>(zvValueForKeyPath(wrapped, "object")), track);

    // Installed, it is what every array controller reads through.
    zvInstallKeyPathAccessor();
    zv::ArrayController controller;
    // The content goes in as b, then A, so A stands at index 0 only if the sort has read the names
    // through the accessor.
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
    EXPECT_TRUE(ZVPlayerContentProvider::withTracks(rows, zvObjectVariant(makeTrack(2, "two")))
                    ->selectionIndexes()
                    .isEmpty());
    // No item is named as selected here, and the first row is selected.
    EXPECT_EQ(ZVPlayerContentProvider::withContent(rows)->selectionIndexes(), QList<qsizetype>{0});

    // Without a player nothing happens.
    ZVKitServices::setPlayer(nullptr);
    provider->play();
    ZVKitServices::playbackClicked(nullptr);

    {
        // The inner scope destroys the player while it is still installed; nothing calls
        // setPlayer(nullptr) for it.
        RecordingPlayer player;
        ZVKitServices::setPlayer(&player);
        provider->play();
        provider->setSelectionIndexes({0, 2});
        provider->addToPlaylist();
        ZVKitServices::playbackClicked(nullptr);
        EXPECT_EQ(player.played, provider);
        EXPECT_EQ(player.queued, provider);
        EXPECT_EQ(player.clicks, 1);
    }
    // A destroyed player counts as none.
    EXPECT_EQ(ZVKitServices::player(), nullptr);
    provider->play();

    // The item state answers no until the application installs one.
    ZVTrack track;
    EXPECT_FALSE(ZVKitServices::hasBeenPurchased(track));
    EXPECT_FALSE(ZVKitServices::isPurchaseRestricted(track));
    EXPECT_FALSE(ZVKitServices::isInCrate(track));
}
