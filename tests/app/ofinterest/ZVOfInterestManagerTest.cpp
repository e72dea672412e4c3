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

#include <QAbstractButton>
#include <QDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace ofinterest_test;

namespace {

// Gives the same arguments at each call, so the tests of this file share one catalogue of 10000
// tracks; SetUp checks that its two broad queries really do match more than 50 rows.
zv::test::SampleStore &bigStore()
{
    return sampleStore({QStringLiteral("--tracks"), QStringLiteral("10000")});
}

class OfInterestManagerTest : public ::testing::Test
{
protected:
    // Takes the broad queries from the store's own catalogue instead of fixed names. The two count
    // checks guard the premise of the limit test: with 50 matches or fewer, a full list would look
    // the same as a limited one. The manager comes last, once the client points at the sample
    // store.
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
    // Drops the manager while the store, whose stack it was given, is still there.
    void TearDown() override { manager.reset(); }

    // Sets the text and calls the search directly, without key events; an empty text clears the
    // results instead of starting a search.
    void searchArtists(const QString &text)
    {
        manager->addArtistsSearchField()->setText(text);
        manager->search(manager->addArtistsSearchField());
    }
    // Keeps the order of the rows, which the genre test compares and the click test relies on for
    // its first row. A row that holds no ZVObject is left out, so the list can be shorter than
    // arrangedCount().
    QStringList names(zv::ArrayController *rows)
    {
        QStringList list;
        for (const QVariant &row : rows->arrangedObjects())
            if (const auto object = zvObjectFromVariant<ZVObject>(row))
                list.append(object->name());
        return list;
    }

    // The push button of the widget with that title.
    static QPushButton *button(QWidget *parent, const QString &title)
    {
        // findChildren also descends into dialogs parented to the window, so the window comparison
        // keeps a button of a sheet from being taken for one of the main window with the same
        // title.
        for (QPushButton *candidate : parent->findChildren<QPushButton *>())
            if (candidate->text() == title && candidate->window() == parent->window())
                return candidate;
        return nullptr;
    }
    static void click(QWidget *widget)
    {
        // A missing button arrives here as null. The assertion records the failure but returns
        // from this helper only; the calling test goes on.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // Declared before the manager and so destroyed after it.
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
    // The search runs on after search() returns, so the row count means something only once
    // isSearching() has turned false.
    EXPECT_TRUE(manager->isSearching(1));
    ZV_WAIT_UNTIL(!manager->isSearching(1));
    EXPECT_EQ(manager->addLabelsController()->arrangedCount(), 50);
    EXPECT_EQ(manager->searchLimitStatus(), QStringLiteral("(Limit Reached)"));

    manager->addLabelsSearchField()->setText(QStringLiteral("zzzzqq"));
    manager->search(manager->addLabelsSearchField());
    // Checked before the wait: the limit text has to go when the new search starts, not when its
    // empty answer arrives.
    EXPECT_TRUE(manager->searchLimitStatus().isEmpty());
    ZV_WAIT_UNTIL(!manager->isSearching(1));
    EXPECT_EQ(manager->addLabelsController()->arrangedCount(), 0);
    manager->cancelAdd(1);
}

TEST_F(OfInterestManagerTest, ASecondSearchHidesTheFirstOnesPagesAndClearingEmptiesBoth)
{
    manager->addItem();
    // No wait between the two calls, so the first search is still under way when the second
    // replaces it.
    searchArtists(manyPerformers); // many pages, cancelled at once by the next search
    searchArtists(QStringLiteral("dj"));
    ZV_WAIT_UNTIL(!manager->isSearching(0));
    // Gives late pages of the cancelled search time to arrive; without this pause the check below
    // could pass merely because they had not come yet.
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    const QStringList found = names(manager->addArtistsController());
    ASSERT_FALSE(found.isEmpty());
    for (const QString &name : found)
        EXPECT_TRUE(name.contains(QStringLiteral("dj"), Qt::CaseInsensitive)) << name.toStdString();

    // A dummy row put into the label results shows that clearing the artist search empties the
    // other sheet's list too, without a label search having to run.
    manager->addLabelsController()->setContent({QVariant(1)});
    searchArtists(QString());
    EXPECT_EQ(manager->addArtistsController()->arrangedCount(), 0);
    EXPECT_EQ(manager->addLabelsController()->arrangedCount(), 0);
    // No wait is needed here: an empty text leaves no search running.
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
    // The third argument is the entry's type: 1 for one added by hand, 0 for one of the robot's.
    // The first artist is thus visible and hand-added, the second the robot's and hidden.
    store.addEntry("PerformerOfInterest", first->identifier(), 1);
    store.addEntry("PerformerOfInterest", second->identifier(), 0, /*ignore*/ true);
    ASSERT_TRUE(store.save());
    // The hidden entry is in the store but counts neither in the list nor in the status text.
    EXPECT_EQ(manager->artistsController()->arrangedCount(), 1);
    EXPECT_EQ(manager->status(), QStringLiteral("1 Artist"));

    // Both rows are asked for, but row 0 is already a visible artist of interest, so only row 1
    // stays selected.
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
    // The hidden entry is still a stored record, which is why the second identifier remains while
    // the list above is empty.
    EXPECT_EQ(store.storedIdentifiers("PerformerOfInterest"), QSet<qint64>{second->identifier()});
}

// As the user does it: the section, "+", part of a name typed into the sheet's search field,
// Return (which searches at once and keeps the sheet open), a click on a found row, Add.
TEST_F(OfInterestManagerTest, TypingPartOfANameFindsArtistsAndLabelsThatClicksAdd)
{
    manager->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager->window()));
    const struct
    {
        const char *section;
        QString typed;
        QDialog *sheet;
        QLineEdit *field;
        zv::ArrayController *results;
        ZVTableView *table;
        zv::ArrayController *list;
    } cases[] = {
        {"Artists", QStringLiteral("dj"), manager->artistSheet(), manager->addArtistsSearchField(),
         manager->addArtistsController(), manager->addArtistsTableView(),
         manager->artistsController()},
        {"Labels", manyLabels, manager->labelSheet(), manager->addLabelsSearchField(),
         manager->addLabelsController(), manager->addLabelsTableView(),
         manager->labelsController()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.section);
        click(button(manager->window(), QString::fromLatin1(c.section)));
        click(button(manager->window(), QStringLiteral("+")));
        ZV_WAIT_UNTIL(c.sheet->isVisible());
        QTest::keyClicks(c.field, c.typed);
        // The comparison doubles as the section's index: "Artists" gives false, so 0, and "Labels"
        // gives true, so 1. Typing alone has to bring up results here, before Return is pressed.
        ZV_WAIT_UNTIL(c.results->arrangedCount() > 0 && !manager->isSearching(c.section[0] == 'L'));
        for (const QString &name : names(c.results))
            EXPECT_TRUE(name.contains(c.typed, Qt::CaseInsensitive)) << name.toStdString();

        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_TRUE(c.sheet->isVisible()) << "Return searches; it does not close the sheet";
        // Return searched again, so the rows may be replaced; the name to compare is read only
        // after this second wait.
        ZV_WAIT_UNTIL(c.results->arrangedCount() > 0 && !manager->isSearching(c.section[0] == 'L'));

        const QString chosen = names(c.results).first();
        const QModelIndex first = c.table->model()->index(0, 0);
        // visualRect() is in the viewport's coordinates, so the click goes to the viewport and not
        // to the table, whose header would shift it.
        QTest::mouseClick(c.table->viewport(), Qt::LeftButton, {},
                          c.table->visualRect(first).center());
        ASSERT_EQ(c.results->selectionIndexes(), QList<qsizetype>{0});
        click(button(c.sheet, QStringLiteral("Add")));
        EXPECT_FALSE(c.sheet->isVisible());
        ASSERT_EQ(c.list->arrangedCount(), 1);
        // Ties the clicked row to the stored entry: the name shown in the sheet must be the one
        // that lands in the list.
        EXPECT_EQ(c.list->arrangedObjectAt(0).value<zv::ManagedObjectPtr>()->valueForKey("name"),
                  chosen);
    }
    EXPECT_EQ(store.storedIdentifiers("PerformerOfInterest").size(), 1);
    EXPECT_EQ(store.storedIdentifiers("LabelOfInterest").size(), 1);
}

TEST_F(OfInterestManagerTest, TheGenreSheetOffersStoreGenresNotYetOfInterest)
{
    QList<ZVGenrePtr> genres;
    for (qint64 id : {1, 2, 3})
        genres.append(storeObject<ZVGenre>(id, QStringLiteral("Genre %1").arg(id)));
    // Three genres cover the three states: 1 has a visible entry, 2 a hidden one and 3 none, so
    // the sheet must offer 2 and 3.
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
    // One genre was visible before; unhiding 2 and adding 3 makes three.
    EXPECT_EQ(manager->status(), QStringLiteral("3 Genres"));
    manager->addItem();
    // With each stored genre now of interest, the reopened sheet has nothing left to offer.
    EXPECT_EQ(manager->addGenresController()->arrangedCount(), 0);
    manager->cancelAdd(2);
    manager->genresController()->selectAll();
    manager->removeItem();
    EXPECT_EQ(manager->status(), QStringLiteral("0 Genres"));
}

} // namespace
