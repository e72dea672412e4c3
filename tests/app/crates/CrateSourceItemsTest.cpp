// The CRATES group and its crate rows against a real store file: the default crate, the
// order of the rows, renames, icons, tooltips, badges and the context menu.
#include "CrateFixture.h"

#include "ZVCrateController.h"
#include "ZVCrateSourceGroupItem.h"
#include "ZVCrateSourceItem.h"

#include <QAction>
#include <QMenu>

namespace {

using zv::test::CrateFixture;

class CrateSourceItemsTest : public CrateFixture
{
protected:
    void SetUp() override
    {
        CrateFixture::SetUp();
        // The order is cleared before and after each test: a value left over would change the
        // order of the rows, and tests that set none expect the one by date.
        defaults().removeObjectForKey(QStringLiteral("crateSortOrder"));
    }
    void TearDown() override
    {
        defaults().removeObjectForKey(QStringLiteral("crateSortOrder"));
        CrateFixture::TearDown();
    }

    static std::unique_ptr<ZVCrateSourceGroupItem> group()
    {
        // A new group each time, but with the shared controller. Making the group is what creates
        // the default crate in an empty store, so the crates a test needs are made first.
        return std::make_unique<ZVCrateSourceGroupItem>(&ZVCrateController::sharedInstance());
    }

    static QStringList names(const QList<SourceItemPtr> &rows)
    {
        QStringList found;
        for (const SourceItemPtr &row : rows)
            found.append(row->name());
        return found;
    }

    void setCreated(const zv::ManagedObjectPtr &made, int minutesAgo)
    {
        // Sets the date outright, because crates made one after another lie too close together to
        // test their order. 30 minutes ago is 1800 seconds back.
        made->setValue(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo),
                       QStringLiteral("dateCreated"));
        ASSERT_TRUE(context->save());
    }
};

TEST_F(CrateSourceItemsTest, AnEmptyStoreGetsOneDefaultCrateAndAFullOneNone)
{
    auto first = group();
    EXPECT_EQ(first->name(), QStringLiteral("CRATES"));
    EXPECT_TRUE(first->isGroupItem());
    EXPECT_FALSE(first->isLeaf());
    // No call but the making of the group lies between the empty store and this crate.
    ASSERT_EQ(all("VirtualCrate").size(), 1);
    const zv::ManagedObjectPtr made = all("VirtualCrate").first();
    EXPECT_EQ(made->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("My Crate 1"));
    EXPECT_TRUE(made->valueForKey(QStringLiteral("default")).toBool());
    EXPECT_TRUE(made->valueForKey(QStringLiteral("dateCreated")).toDateTime().isValid());
    EXPECT_FALSE(made->hasChanges()) << "saved";
    EXPECT_EQ(first->countOfChildren(), 1);

    crate(QStringLiteral("Second"));
    auto second = group();
    EXPECT_EQ(all("VirtualCrate").size(), 2) << "crates present: none created";
    EXPECT_EQ(second->countOfChildren(), 2);
    QStringList found = names(second->children());
    // Sorted because the two crates were made almost at the same moment; only their presence is
    // tested here.
    found.sort();
    EXPECT_EQ(found, QStringList({"My Crate 1", "Second"}));
}

TEST_F(CrateSourceItemsTest, RowsFollowTheSortOrderAndKeepTheirObjects)
{
    const zv::ManagedObjectPtr beta = crate(QStringLiteral("Beta"));
    const zv::ManagedObjectPtr alpha = crate(QStringLiteral("Alpha"));
    const zv::ManagedObjectPtr gamma = crate(QStringLiteral("Gamma"));
    // Beta is the oldest and Gamma the newest, so the order by date is Beta, Alpha, Gamma and the
    // order by name Alpha, Beta, Gamma. The two differ, so a mix-up shows.
    setCreated(beta, 30);
    setCreated(alpha, 20);
    setCreated(gamma, 10);
    auto crates = group();
    const struct
    {
        QVariant order;
        QStringList expected;
    } cases[] = {
        {{}, {"Beta", "Alpha", "Gamma"}},
        {0, {"Beta", "Alpha", "Gamma"}},
        {1, {"Alpha", "Beta", "Gamma"}},
        {7, {"Beta", "Alpha", "Gamma"}}, // anything else sorts as 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order.toString().toStdString());
        if (c.order.isValid())
            defaults().setInteger(c.order.toInt(), QStringLiteral("crateSortOrder"));
        // The same group is asked each time, so children() has to read the setting anew instead of
        // keeping its first order.
        EXPECT_EQ(names(crates->children()), c.expected);
    }

    // The rows of crates still stored are the same rows; a deleted crate's row goes.
    const QList<SourceItemPtr> before = crates->children();
    const auto alphaRow = crates->sourceItemForCrate(alpha);
    ASSERT_TRUE(alphaRow);
    EXPECT_EQ(alphaRow->object(), alpha);
    context->deleteObject(beta);
    ASSERT_TRUE(context->save());
    const QList<SourceItemPtr> after = crates->children();
    // The last case left the order at 7, which sorts by date. With Beta, the oldest, deleted,
    // Alpha and Gamma remain in that order.
    EXPECT_EQ(names(after), QStringList({"Beta", "Alpha", "Gamma"}).mid(1));
    // Compares the row objects, not their names: whoever holds a row, as a selection does, must
    // find the same one after a refresh.
    EXPECT_EQ(after.first(), alphaRow);
    EXPECT_EQ(after.last(), before.last());
    EXPECT_FALSE(crates->sourceItemForCrate(beta));
}

TEST_F(CrateSourceItemsTest, RenamesAreStoredAsTheyStandAndTheDefaultCrateShowsSo)
{
    const zv::ManagedObjectPtr plain = crate(QStringLiteral("Warm Up"));
    const zv::ManagedObjectPtr main = crate(QStringLiteral("Peak Time"), false, true);
    ZVCrateSourceItem plainRow(plain, &ZVCrateController::sharedInstance());
    ZVCrateSourceItem defaultRow(main, &ZVCrateController::sharedInstance());
    EXPECT_TRUE(plainRow.isLeaf());
    EXPECT_TRUE(plainRow.showsStatus());
    EXPECT_TRUE(plainRow.isEditable());

    plainRow.setName(QString(QLatin1String("")));
    EXPECT_EQ(plain->valueForKey(QStringLiteral("name")).toString(), QString());
    EXPECT_FALSE(plain->hasChanges()) << "the empty name is saved";
    EXPECT_EQ(plainRow.name(), QString());

    EXPECT_EQ(defaultRow.tooltip(), QStringLiteral("Peak Time (Default)"));
    EXPECT_TRUE(plainRow.tooltip().isEmpty());
    EXPECT_FALSE(defaultRow.image().isNull());
    EXPECT_FALSE(plainRow.image().isNull());
    EXPECT_NE(defaultRow.image(), plainRow.image());

    context->deleteObject(plain);
    ASSERT_TRUE(context->save());
    // The row outlives its crate here. It must answer with a null name, not merely an empty one,
    // and with a count of 0.
    EXPECT_TRUE(plainRow.name().isNull()) << "a deleted crate has no name";
    EXPECT_EQ(plainRow.statusValue(), 0.0);
}

TEST_F(CrateSourceItemsTest, TheBadgeCountsEveryEntryUnlessTheRowIsExpanded)
{
    const zv::ManagedObjectPtr held = crate(QStringLiteral("Set"));
    ZVCrateUtils::addToCrate(held, item<ZVTrack>(11));
    ZVCrateUtils::addToCrate(held, item<ZVTrack>(12));
    // The release is added without tracks and still counts as one, so the badge gives 2 tracks + 1
    // release = 3 entries.
    ZVCrateUtils::addToCrate(held, release(21, {}));
    ZVCrateSourceItem row(held, &ZVCrateController::sharedInstance());
    EXPECT_EQ(row.statusValue(), 3.0);
    row.setIsExpanded(true);
    EXPECT_EQ(row.statusValue(), 0.0);
}

TEST_F(CrateSourceItemsTest, TheContextMenuOffersWhatTheCrateAndTheUploadAllow)
{
    const zv::ManagedObjectPtr main = crate(QStringLiteral("Main"), false, true);
    ZVCrateController &controller = ZVCrateController::sharedInstance();
    struct Case
    {
        const char *name;
        bool isDefault;
        bool secondCrate;
        bool actionsAllowed;
        QStringList titles; // enabled ones marked with "+"
    };
    // The default crate has no entry to make it the default, and its "Delete" is disabled. An
    // upload disables the actions on the crate but leaves the two sort entries usable.
    const Case cases[] = {
        {"default crate, alone",
         true,
         false,
         true,
         {"+Sync with Trackmoor", "+Export...", "-", "Delete", "-", "+Sort by Date Added",
          "+Sort by Name"}},
        {"another crate",
         false,
         true,
         true,
         {"+Set as Default Crate", "-", "+Sync with Trackmoor", "+Export...", "-", "+Delete", "-",
          "+Sort by Date Added", "+Sort by Name"}},
        {"while uploading",
         false,
         true,
         false,
         {"Set as Default Crate", "-", "Sync with Trackmoor", "Export...", "-", "Delete", "-",
          "+Sort by Date Added", "+Sort by Name"}},
    };
    // Kept outside the loop and made in the second case, so the first really runs with one crate
    // in the store, and the third uses the same second crate again.
    zv::ManagedObjectPtr other;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.secondCrate && !other)
            other = crate(QStringLiteral("Other"));
        controller.setActionsAllowed(c.actionsAllowed);
        ZVCrateSourceItem row(c.isDefault ? main : other, &controller);
        QMenu *menu = row.contextMenu();
        ASSERT_TRUE(menu);
        QStringList titles;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator()) {
                titles.append(QStringLiteral("-"));
                continue;
            }
            titles.append((action->isEnabled() ? QStringLiteral("+") : QString()) + action->text());
            // The sort entries concern the whole group, so they are only checked to be unticked
            // while no order is stored. The others must lead back to the crate of their row.
            if (action->text().startsWith(QLatin1String("Sort by")))
                EXPECT_FALSE(action->isChecked());
            else
                EXPECT_EQ(ZVCrateUtils::crateOfMenuItem(action), row.object());
        }
        EXPECT_EQ(titles, c.titles);
        const QList<QAction *> actions = menu->actions();
        // The last two entries carry the value that the sort setting takes: 0 for the date, 1 for
        // the name.
        EXPECT_EQ(actions.at(actions.size() - 2)->data(), QVariant(0));
        EXPECT_EQ(actions.last()->data(), QVariant(1));
    }
    // The controller is shared and outlives this test, and the last case left its actions
    // disabled.
    controller.setActionsAllowed(true);
}

} // namespace
