#include "ZVCatalogueController.h"
#include "ZVCatalogueGenreSourceItem.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVChartCatalogueController.h"
#include "ZVFeaturedController.h"
#include "ZVNewReleasesController.h"
#include "ZVTopDownloadsController.h"
#include "ZVTrackmoorSourceGroupItem.h"
#include "app/shell/ShellTestSupport.h"

#include "ImageNamed.h"
#include "SourceListModel.h"
#include "ZVBrowserController.h"
#include "ZVGenre.h"
#include "foundation/UserDefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

ZVGenrePtr makeGenre(qint64 identifier, const QString &name, bool hidden = false)
{
    auto genre = std::make_shared<ZVGenre>();
    genre->setIdentifier(identifier);
    genre->setName(name);
    genre->setIsHidden(hidden);
    return genre;
}

QStringList namesOf(const QList<SourceItemPtr> &items)
{
    QStringList names;
    for (const SourceItemPtr &item : items)
        names.append(item->name());
    return names;
}

std::shared_ptr<ZVCatalogueGenreSourceItem> genreChild(const SourceItemPtr &catalogue,
                                                       const QString &name)
{
    for (const SourceItemPtr &child : catalogue->children()) {
        if (child->name() == name)
            return std::dynamic_pointer_cast<ZVCatalogueGenreSourceItem>(child);
    }
    return nullptr;
}

// The one entry of a row's context menu.
QAction *menuEntry(SourceItem &item)
{
    QMenu *menu = item.contextMenu();
    return menu && menu->actions().size() == 1 ? menu->actions().first() : nullptr;
}

class StoreGroupTest : public ::testing::Test
{
protected:
    StoreGroupTest() { clearDefaults(); }
    ~StoreGroupTest() override
    {
        clearDefaults();
        group.reset();
        top.reset();
        charts.reset();
        // The menus of the rows that went.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void clearDefaults()
    {
        zv::UserDefaults::standard().removeObjectForKey(ZVCatalogueSourceItem::kGenresKey);
        zv::UserDefaults::standard().removeObjectForKey(
            ZVCatalogueSourceItem::kShowHiddenGenresKey);
    }
    static void storeNames(const QStringList &names)
    {
        QList<ZVGenrePtr> genres;
        for (qsizetype i = 0; i < names.size(); ++i)
            genres.append(makeGenre(100 + i, names.at(i)));
        ZVCatalogueSourceItem::storeGenres(genres);
    }
    static void setShowHidden(bool show)
    {
        zv::UserDefaults::standard().setBool(show, ZVCatalogueSourceItem::kShowHiddenGenresKey);
    }

    TestAppController app;
    std::shared_ptr<ZVTrackmoorSourceGroupItem> group
        = std::make_shared<ZVTrackmoorSourceGroupItem>();
    SourceItemPtr top = group->catalogueItems().at(0);
    SourceItemPtr charts = group->catalogueItems().at(3);
};

} // namespace

TEST_F(StoreGroupTest, GroupListsTheBrowserThenTheFourCatalogueRows)
{
    EXPECT_EQ(group->name(), QStringLiteral("TRACKMOOR"));
    EXPECT_TRUE(group->isGroupItem());
    EXPECT_FALSE(group->isLeaf());
    EXPECT_FALSE(group->isExpandable());
    EXPECT_FALSE(group->isEditable());

    const QList<SourceItemPtr> rows = group->children();
    EXPECT_EQ(namesOf(rows),
              (QStringList{"Browser", "Top Downloads", "Featured", "New Releases", "Charts"}));
    ASSERT_EQ(rows.size(), 5);
    ZVBrowserController &browser = ZVBrowserController::sharedInstance();
    EXPECT_EQ(rows.at(0), browser.sourceItem());
    EXPECT_EQ(rows.at(0)->controller(), &browser);
    EXPECT_TRUE(rows.at(0)->isLeaf());

    const QStringList images{"browser_16", "top_16", "featured_16", "new_16", "charts_16"};
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(images.at(i).toStdString());
        EXPECT_FALSE(rows.at(i)->image().isNull());
        EXPECT_EQ(rows.at(i)->image(), zvImageNamed(images.at(i)));
        EXPECT_FALSE(rows.at(i)->isGroupItem());
    }
    for (const SourceItemPtr &catalogue : rows.mid(1)) {
        EXPECT_FALSE(catalogue->isLeaf());
        EXPECT_TRUE(catalogue->isExpandable());
        EXPECT_TRUE(catalogue->showsStatus());
        // Without a stored genre list there are no genre rows.
        EXPECT_EQ(catalogue->countOfChildren(), 0);
        EXPECT_TRUE(catalogue->children().isEmpty());
    }

    // A row's page is made once, knows its row and is of the row's page class.
    auto *page = qobject_cast<ZVCatalogueController *>(top->controller());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(top->controller(), page);
    EXPECT_EQ(page->sourceItem(), top);
    EXPECT_EQ(page->genre(), nullptr);
    const QList<const QMetaObject *> classes{
        &ZVTopDownloadsController::staticMetaObject, &ZVFeaturedController::staticMetaObject,
        &ZVNewReleasesController::staticMetaObject, &ZVChartCatalogueController::staticMetaObject};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows.at(i + 1)->controller()->metaObject(), classes.at(i)) << i;
}

TEST_F(StoreGroupTest, GenreRowsFollowTheStoredListAndAreKeptAcrossReads)
{
    ZVCatalogueSourceItem::storeGenres(
        {makeGenre(1, "House"), makeGenre(2, "Techno", true), makeGenre(3, "Trance")});
    EXPECT_EQ(top->countOfChildren(), 2);
    EXPECT_EQ(namesOf(top->children()), (QStringList{"House", "Trance"}));
    // Every catalogue row lists the same genres.
    EXPECT_EQ(namesOf(charts->children()), (QStringList{"House", "Trance"}));

    auto house = genreChild(top, "House");
    ASSERT_TRUE(house);
    EXPECT_TRUE(house->isLeaf());
    EXPECT_FALSE(house->isExpandable());
    EXPECT_EQ(house->countOfChildren(), 0);
    EXPECT_EQ(house->catalogueItem(), top.get());
    EXPECT_EQ(house->image(), zvImageNamed("genres_16"));
    // A genre row's page is of its catalogue row's class, for its genre.
    auto *housePage = qobject_cast<ZVTopDownloadsController *>(house->controller());
    ASSERT_NE(housePage, nullptr);
    ASSERT_TRUE(housePage->genre());
    EXPECT_EQ(housePage->genre()->identifier(), 1);
    EXPECT_NE(housePage, top->controller());
    EXPECT_NE(qobject_cast<ZVChartCatalogueController *>(genreChild(charts, "House")->controller()),
              nullptr);

    // Hidden genres are listed greyed while they are shown.
    setShowHidden(true);
    EXPECT_EQ(top->countOfChildren(), 3);
    EXPECT_EQ(namesOf(top->children()), (QStringList{"House", "Techno", "Trance"}));
    auto techno = genreChild(top, "Techno");
    ASSERT_TRUE(techno);
    EXPECT_EQ(techno->image(), zvImageNamed("genres_hidden_16"));
    EXPECT_EQ(techno->textColour(),
              QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(house->textColour(), QColor(Qt::black));
    setShowHidden(false);

    // A fresh list from the store (same identifiers, new objects, another order) keeps the
    // rows and their pages; each row gets the fresh genre and keeps its name.
    const ZVGenrePtr freshHouse = makeGenre(1, "House Music");
    ZVCatalogueSourceItem::storeGenres({makeGenre(3, "Trance"), freshHouse, makeGenre(4, "Dub")});
    const QList<SourceItemPtr> rows = top->children();
    EXPECT_EQ(namesOf(rows), (QStringList{"Trance", "House", "Dub"}));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(1), house);
    EXPECT_EQ(house->controller(), housePage);
    ASSERT_TRUE(house->genre());
    EXPECT_EQ(house->genre()->name(), QStringLiteral("House Music"));
    // The count follows every list stored, one that differs from the last in a flag only too.
    EXPECT_EQ(top->countOfChildren(), 3);
    ZVCatalogueSourceItem::storeGenres(
        {makeGenre(3, "Trance"), freshHouse, makeGenre(4, "Dub", true)});
    EXPECT_EQ(top->countOfChildren(), 2);
    EXPECT_EQ(namesOf(top->children()), (QStringList{"Trance", "House"}));
    setShowHidden(true);
    EXPECT_EQ(top->countOfChildren(), 3);
    setShowHidden(false);

    // Taking the list away leaves no rows to show.
    zv::UserDefaults::standard().removeObjectForKey(ZVCatalogueSourceItem::kGenresKey);
    EXPECT_EQ(top->countOfChildren(), 0);
}

TEST_F(StoreGroupTest, HidingAGenreMovesTheSelectionToTheRowTakingItsPlace)
{
    struct Case
    {
        QStringList genres;
        QString hide;
        QString selected; // empty: the catalogue row itself; "-": no selection change
        bool rowSelected = true;
    };
    const Case cases[] = {
        {{"A", "B", "C", "D", "E"}, "C", "D"},
        {{"A", "B", "C", "D", "E"}, "E", "D"},
        {{"A", "B", "C", "D", "E"}, "A", "B"},
        {{"A"}, "A", ""},
        // Another row (a crate, say) keeps the selection.
        {{"A", "B", "C"}, "B", "-", false},
    };
    SourceItem elsewhere;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.genres.join(',').toStdString() + " hide " + test.hide.toStdString());
        storeNames(test.genres);
        app.selected.clear();
        // Only the tree holds the row, which goes while its own menu entry is sending.
        QPointer<SourceItem> row = genreChild(charts, test.hide).get();
        ASSERT_TRUE(row);
        app.current = test.rowSelected ? row.data() : &elsewhere;
        QAction *hide = menuEntry(*row);
        ASSERT_NE(hide, nullptr);
        EXPECT_EQ(hide->text(), QStringLiteral("Hide"));
        hide->trigger();

        QStringList left = test.genres;
        left.removeAll(test.hide);
        EXPECT_EQ(namesOf(charts->children()), left);
        EXPECT_TRUE(row.isNull());
        // Hidden under every catalogue row, not only where it was hidden.
        EXPECT_EQ(namesOf(top->children()), left);
        if (test.selected == QLatin1String("-")) {
            EXPECT_TRUE(app.selected.isEmpty());
            continue;
        }
        ASSERT_EQ(app.selected.size(), 1);
        if (test.selected.isEmpty())
            EXPECT_EQ(app.selected.first(), charts.get());
        else
            EXPECT_EQ(app.selected.first(), genreChild(charts, test.selected).get());
    }
}

TEST_F(StoreGroupTest, WithHiddenGenresShownHideGreysTheRowAndUnhideRestoresIt)
{
    storeNames({"House", "Techno"});
    setShowHidden(true);
    auto techno = genreChild(top, "Techno");
    ASSERT_TRUE(techno);
    menuEntry(*techno)->trigger();

    EXPECT_TRUE(app.selected.isEmpty());
    EXPECT_EQ(namesOf(top->children()), (QStringList{"House", "Techno"}));
    EXPECT_EQ(genreChild(top, "Techno"), techno);
    EXPECT_EQ(techno->image(), zvImageNamed("genres_hidden_16"));
    auto stored = ZVCatalogueSourceItem::storedGenres();
    ASSERT_TRUE(stored && stored->size() == 2);
    EXPECT_TRUE(stored->at(1)->isHidden());

    QAction *unhide = menuEntry(*techno);
    ASSERT_NE(unhide, nullptr);
    EXPECT_EQ(unhide->text(), QStringLiteral("Unhide"));
    unhide->trigger();
    stored = ZVCatalogueSourceItem::storedGenres();
    ASSERT_TRUE(stored && stored->size() == 2);
    EXPECT_FALSE(stored->at(1)->isHidden());
    top->children();
    EXPECT_EQ(techno->image(), zvImageNamed("genres_16"));
    EXPECT_TRUE(app.selected.isEmpty());
}

TEST_F(StoreGroupTest, CatalogueMenuSwitchesHiddenGenresOnAndOff)
{
    QAction *entry = menuEntry(*top);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Show Hidden Genres"));
    EXPECT_EQ(entry->data().value<SourceItem *>(), top.get());
    entry->trigger();
    EXPECT_TRUE(ZVCatalogueSourceItem::showsHiddenGenres());

    entry = menuEntry(*top);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Hide Hidden Genres"));
    entry->trigger();
    EXPECT_FALSE(ZVCatalogueSourceItem::showsHiddenGenres());
}

TEST_F(StoreGroupTest, ModelRowsFollowStoredGenresAndGroupRefresh)
{
    SourceListModel model;
    model.setContent({group});
    const QModelIndex topIndex = model.indexForItem(top.get());
    ASSERT_TRUE(topIndex.isValid());
    EXPECT_EQ(model.rowCount(model.indexForItem(group.get())), 5);
    EXPECT_EQ(model.rowCount(topIndex), 0);

    auto rowNames = [&](const SourceItemPtr &item) {
        QStringList names;
        const QModelIndex parent = model.indexForItem(item.get());
        for (int row = 0; row < model.rowCount(parent); ++row)
            names.append(model.itemForIndex(model.index(row, 0, parent))->name());
        return names;
    };
    storeNames({"House", "Techno", "Trance"});
    EXPECT_EQ(rowNames(top), (QStringList{"House", "Techno", "Trance"}));
    EXPECT_EQ(rowNames(charts), (QStringList{"House", "Techno", "Trance"}));

    menuEntry(*genreChild(top, "Techno"))->trigger();
    EXPECT_EQ(rowNames(charts), (QStringList{"House", "Trance"}));
    setShowHidden(true);
    EXPECT_EQ(rowNames(top), (QStringList{"House", "Techno", "Trance"}));

    // The shell refreshes the group after storing a genre list: every catalogue row hears it.
    QSignalSpy chartsRefreshed(charts.get(), &SourceItem::childrenDidChange);
    group->refresh();
    EXPECT_EQ(chartsRefreshed.count(), 1);
    EXPECT_EQ(rowNames(charts), (QStringList{"House", "Techno", "Trance"}));
}
