// The manager window against a sample store big enough for searches past the limit of 50:
// the limit, one search at a time, clearing, selectable rows, the genre sheet, removal.
#include "OfInterestStoreSupport.h"
#include "OfInterestTestSupport.h"

#include "ZVCatalogueSourceItem.h"
#include "ZVItemState.h"
#include "ZVOfInterestManagerController.h"
#include "ZVPerformer.h"
#include "ZVTableView.h"

#include "support/TestSupport.h"
#include "ui/ArrayController.h"

#include <QDialog>
#include <QJsonObject>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace ofinterest_test;

namespace {

zv::test::SampleStore &bigStore()
{
    return sampleStore({QStringLiteral("--tracks"), QStringLiteral("10000")});
}

class OfInterestManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bigStore().isRunning());
        pointClientAt(bigStore());
        const QJsonObject ofInterest = bigStore().catalogue().value("ofInterest").toObject();
        manyPerformers = ofInterest.value("manyPerformers").toObject().value("query").toString();
        manyLabels = ofInterest.value("manyLabels").toObject().value("query").toString();
        ASSERT_GT(ofInterest.value("manyPerformers").toObject().value("count").toInt(), 50);
        ASSERT_GT(ofInterest.value("manyLabels").toObject().value("count").toInt(), 50);
        manager = std::make_unique<ZVOfInterestManagerController>(store.stack.get());
    }
    void TearDown() override { manager.reset(); }

    void searchArtists(const QString &text)
    {
        manager->addArtistsSearchField()->setText(text);
        manager->search(manager->addArtistsSearchField());
    }
    QStringList names(zv::ArrayController *rows)
    {
        QStringList list;
        for (const QVariant &row : rows->arrangedObjects())
            if (const auto object = zvObjectFromVariant<ZVObject>(row))
                list.append(object->name());
        return list;
    }

    StoreFixture store;
    std::unique_ptr<ZVOfInterestManagerController> manager;
    QString manyPerformers;
    QString manyLabels;
};

TEST_F(OfInterestManagerTest, ASearchStopsAtFiftyAndANewSearchClearsTheLimitText)
{
    manager->setSelectedSection(1);
    manager->addItem();
    manager->addLabelsSearchField()->setText(manyLabels);
    manager->search(manager->addLabelsSearchField());
    EXPECT_TRUE(manager->isSearching(1));
    ZV_WAIT_UNTIL(!manager->isSearching(1));
    EXPECT_EQ(manager->addLabelsController()->arrangedCount(), 50);
    EXPECT_EQ(manager->searchLimitStatus(), QStringLiteral("(Limit Reached)"));

    manager->addLabelsSearchField()->setText(QStringLiteral("zzzzqq"));
    manager->search(manager->addLabelsSearchField());
    EXPECT_TRUE(manager->searchLimitStatus().isEmpty());
    ZV_WAIT_UNTIL(!manager->isSearching(1));
    EXPECT_EQ(manager->addLabelsController()->arrangedCount(), 0);
    manager->cancelAdd(1);
}

TEST_F(OfInterestManagerTest, ASecondSearchHidesTheFirstOnesPagesAndClearingEmptiesBoth)
{
    manager->addItem();
    searchArtists(manyPerformers); // many pages, cancelled at once by the next search
    searchArtists(QStringLiteral("dj"));
    ZV_WAIT_UNTIL(!manager->isSearching(0));
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    const QStringList found = names(manager->addArtistsController());
    ASSERT_FALSE(found.isEmpty());
    for (const QString &name : found)
        EXPECT_TRUE(name.contains(QStringLiteral("dj"), Qt::CaseInsensitive)) << name.toStdString();

    manager->addLabelsController()->setContent({QVariant(1)});
    searchArtists(QString());
    EXPECT_EQ(manager->addArtistsController()->arrangedCount(), 0);
    EXPECT_EQ(manager->addLabelsController()->arrangedCount(), 0);
    EXPECT_FALSE(manager->isSearching(0));
}

TEST_F(OfInterestManagerTest, AVisibleArtistCannotBeChosenAndAHiddenOneIsUnhiddenByAdding)
{
    manager->addItem();
    searchArtists(QStringLiteral("dj"));
    ZV_WAIT_UNTIL(!manager->isSearching(0));
    zv::ArrayController *results = manager->addArtistsController();
    ASSERT_GE(results->arrangedCount(), 2);
    const auto first = zvObjectFromVariant<ZVPerformer>(results->arrangedObjectAt(0));
    const auto second = zvObjectFromVariant<ZVPerformer>(results->arrangedObjectAt(1));
    store.addEntry("PerformerOfInterest", first->identifier(), 1);
    store.addEntry("PerformerOfInterest", second->identifier(), 0, /*ignore*/ true);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(manager->artistsController()->arrangedCount(), 1);
    EXPECT_EQ(manager->status(), QStringLiteral("1 Artist"));

    results->setSelectionIndexes({0, 1});
    EXPECT_EQ(results->selectionIndexes(), QList<qsizetype>{1});
    manager->addArtist();
    EXPECT_FALSE(manager->artistSheet()->isVisible());
    EXPECT_EQ(manager->artistsController()->arrangedCount(), 2);
    EXPECT_EQ(manager->status(), QStringLiteral("2 Artists"));

    // Removing: the robot's entry is hidden, the hand-added one deleted.
    manager->artistsController()->selectAll();
    manager->removeItem();
    EXPECT_EQ(manager->artistsController()->arrangedCount(), 0);
    EXPECT_EQ(store.storedIdentifiers("PerformerOfInterest"), QSet<qint64>{second->identifier()});
}

TEST_F(OfInterestManagerTest, TheGenreSheetOffersStoreGenresNotYetOfInterest)
{
    QList<ZVGenrePtr> genres;
    for (qint64 id : {1, 2, 3})
        genres.append(storeObject<ZVGenre>(id, QStringLiteral("Genre %1").arg(id)));
    ASSERT_TRUE(ZVCatalogueSourceItem::storeGenres(genres));
    store.addEntry("GenreOfInterest", 1);
    store.addEntry("GenreOfInterest", 2, 0, true); // hidden: offered again
    ASSERT_TRUE(store.save());
    manager->setSelectedSection(2);
    EXPECT_EQ(manager->status(), QStringLiteral("1 Genre"));
    manager->addItem();
    EXPECT_EQ(names(manager->addGenresController()),
              (QStringList{QStringLiteral("Genre 2"), QStringLiteral("Genre 3")}));
    manager->addGenresController()->setSelectionIndexes({0, 1});
    manager->addGenre();
    EXPECT_EQ(manager->status(), QStringLiteral("3 Genres"));
    manager->addItem();
    EXPECT_EQ(manager->addGenresController()->arrangedCount(), 0);
    manager->cancelAdd(2);
    manager->genresController()->selectAll();
    manager->removeItem();
    EXPECT_EQ(manager->status(), QStringLiteral("0 Genres"));
}

} // namespace
