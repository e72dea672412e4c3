// The utilities against a real store file: the state table of adding and removing, the
// save flag, and the six menus.
#include "ZVOfInterestUtils.h"
#include "OfInterestTestSupport.h"

#include "ZVItemState.h"

#include "app/shell/ShellTestSupport.h"
#include "ui/Responder.h"

#include <QAction>
#include <QCryptographicHash>
#include <QMenu>

using namespace ofinterest_test;
using zv::ManagedObjectPtr;

namespace {

// Stands in for the real receiver of menu actions. It claims to respond to whatever action it is
// asked about, so a chosen item reaches it, and it stores the action with the item's data for the
// test to read back.
class RecordingTarget : public QObject, public zv::Responder
{
public:
    QObject *responderObject() override { return this; }
    bool respondsToAction(const QString &) const override { return true; }
    bool performAction(const QString &action, QObject *sender) override
    {
        // A sender that isn't a QAction casts to null and is recorded with an invalid QVariant, so
        // the call still shows up in the list.
        const auto *item = qobject_cast<QAction *>(sender);
        received.append({action, item ? item->data() : QVariant()});
        return true;
    }
    QList<QPair<QString, QVariant>> received;
};

class UtilsTest : public ::testing::Test
{
protected:
    // Looks in the main context, for performers only. A null result means there is no entry, and
    // the state test relies on that.
    ManagedObjectPtr entry(qint64 identifier)
    {
        return ZVExtensions::fetchFirstFor(store.main(), identifier,
                                           QStringLiteral("performerOfInterestForIdentifier"));
    }
    // The store's contents: the file and its write-ahead log, where commits go first.
    QByteArray fileHash()
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString &path :
             QStringList{store.path(), store.path() + QStringLiteral("-wal")}) {
            QFile file(path);
            // A file that can't be opened adds nothing, so the hash also works while there is no
            // log. A missing log and an empty one hash alike.
            if (file.open(QIODevice::ReadOnly))
                hash.addData(file.readAll());
        }
        return hash.result();
    }

    // googletest builds a new fixture for each test and each table row, so no entries carry over
    // between them.
    StoreFixture store;
};

// The state table, for performers (the three kinds share one implementation).
struct StateCase
{
    const char *name;
    // When false, no entry is prepared and the type and hidden values of the row go unread.
    bool exists;
    // The type decides what removal does to a visible entry: 0 is kept and hidden, 1 is deleted.
    qint64 type;
    bool hidden;
    bool add; // add, else remove
    // Afterwards: whether an entry exists, its type, hidden, and whether dateAdded moved.
    bool existsAfter;
    // This and the two fields after it are compared only when existsAfter is true. In the other
    // rows they are filler.
    qint64 typeAfter;
    bool hiddenAfter;
    // Measured against the old date given to a prepared entry, so a newly made entry counts as
    // moved too.
    bool dateMoved;
};

class StateTest : public UtilsTest, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(StateTest, MovesAnEntryAlongTheStateTable)
{
    const StateCase &c = GetParam();
    // A fixed date far in the past, so that writing the current time to dateAdded can't be
    // mistaken for leaving it alone.
    const QDateTime long_ago = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    if (c.exists) {
        store.addEntry("PerformerOfInterest", 7, c.type, c.hidden)->setValue(long_ago, "dateAdded");
        ASSERT_TRUE(store.save());
    }
    const QList<ZVPerformerPtr> performers{storeObject<ZVPerformer>(7, "Seven")};
    if (c.add)
        ZVOfInterestUtils::addPerformers(performers, true, *store.stack);
    else
        ZVOfInterestUtils::removePerformers(performers, true, *store.stack);

    EXPECT_EQ(store.storedIdentifiers("PerformerOfInterest").contains(7), c.existsAfter);
    const auto after = entry(7);
    // Has to be an ASSERT: if an expected entry were missing, the test must not pass with the
    // early return below. When no entry is expected, a null passes here and the test ends.
    ASSERT_EQ(bool(after), c.existsAfter);
    if (!after)
        return;
    EXPECT_EQ(after->valueForKey("type").toLongLong(), c.typeAfter);
    EXPECT_EQ(after->valueForKey("ignore").toBool(), c.hiddenAfter);
    EXPECT_EQ(after->valueForKey("dateAdded").toDateTime() != long_ago, c.dateMoved);
    // Only a newly made entry must take its name from the object passed in, "Seven" here, and
    // start without a user.
    if (!c.exists) {
        EXPECT_EQ(after->valueForKey("name").toString(), "Seven");
        EXPECT_TRUE(after->valueForKey("user").isNull());
    }
}

// A new entry gets type 1, but adding a hidden entry of type 0 only shows it again: the type stays
// 0 and the date moves. Removing it later therefore hides it once more, as in
// visibleRobotRemovedIsHidden, where type 1 would have been deleted. Adding a visible entry
// changes neither type nor date. The row names become test names, so they must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Entries, StateTest,
    ::testing::Values(
        StateCase{"noneAdded", false, 0, false, true, true, 1, false, true},
        StateCase{"noneRemoved", false, 0, false, false, false, 0, false, false},
        StateCase{"visibleRobotAdded", true, 0, false, true, true, 0, false, false},
        StateCase{"visibleHandAdded", true, 1, false, true, true, 1, false, false},
        StateCase{"visibleRobotRemovedIsHidden", true, 0, false, false, true, 0, true, false},
        StateCase{"visibleHandRemovedIsDeleted", true, 1, false, false, false, 0, false, false},
        StateCase{"hiddenRobotAddedIsShownKeepingType", true, 0, true, true, true, 0, false, true},
        StateCase{"hiddenRobotRemovedStaysHidden", true, 0, true, false, true, 0, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UtilsTest, LabelsAndGenresFollowTheSameTable)
{
    store.addEntry("LabelOfInterest", 11, 0);
    store.addEntry("GenreOfInterest", 3, 1);
    ASSERT_TRUE(store.save());
    ZVOfInterestUtils::removeLabels({storeObject<ZVLabel>(11)}, false, *store.stack);
    ZVOfInterestUtils::removeGenres({storeObject<ZVGenre>(3)}, false, *store.stack);
    // The one call here that asks for a save, after two removals that don't. Genre 3 has type 1
    // and goes, genre 4 is new, so {4} is left.
    ZVOfInterestUtils::addGenres({storeObject<ZVGenre>(4)}, true, *store.stack);
    EXPECT_EQ(store.storedIdentifiers("LabelOfInterest"), QSet<qint64>{11});
    EXPECT_EQ(store.storedIdentifiers("GenreOfInterest"), QSet<qint64>{4});
    auto label = ZVExtensions::fetchFirstFor(store.main(), 11, "labelOfInterestForIdentifier");
    ASSERT_TRUE(label);
    // Label 11 has type 0, so its identifier stays in the store. Only the flag tells that the
    // removal took effect.
    EXPECT_TRUE(label->valueForKey("ignore").toBool());
}

TEST_F(UtilsTest, WithoutSaveTheFileIsUnchangedUntilTheCallerSaves)
{
    store.addEntry("PerformerOfInterest", 1, 0);
    store.addEntry("PerformerOfInterest", 2, 1);
    ASSERT_TRUE(store.save());
    // Taken after the setup is saved, so a later difference could come only from the calls under
    // test.
    const QByteArray before = fileHash();
    ZVOfInterestUtils::addPerformers({storeObject<ZVPerformer>(3)}, false, *store.stack);
    ZVOfInterestUtils::removePerformers({storeObject<ZVPerformer>(1), storeObject<ZVPerformer>(2)},
                                        false, *store.stack);
    ZVOfInterestUtils::addLabels({storeObject<ZVLabel>(5)}, false, *store.stack);
    EXPECT_EQ(fileHash(), before);
    // Guards the hash check above, which would also pass if the calls had done nothing at all.
    EXPECT_TRUE(store.main().hasChanges());
    ASSERT_TRUE(store.save());
    // Entry 1 has type 0 and stays as hidden, 2 has type 1 and is deleted, 3 is new: {1, 3}.
    EXPECT_EQ(store.storedIdentifiers("PerformerOfInterest"), (QSet<qint64>{1, 3}));
    EXPECT_EQ(store.storedIdentifiers("LabelOfInterest"), QSet<qint64>{5});
}

TEST_F(UtilsTest, AddingTheSameObjectTwiceInOneCallMakesOneEntry)
{
    ZVOfInterestUtils::addPerformers({storeObject<ZVPerformer>(9), storeObject<ZVPerformer>(9)},
                                     true, *store.stack);
    // Counts the entries themselves, because a set of identifiers would fold two entries for 9
    // into one.
    EXPECT_EQ(ZVExtensions::fetchAllForEntity(store.main(), "PerformerOfInterest").size(), 1);
}

// The menus read the relevance of the items' performers, labels and genres in the main context.
class MenuTest : public UtilsTest
{
protected:
    void SetUp() override
    {
        application.context = &store.main();
        ZVItemState::install();
    }
    // Runs before the fixture's members are destroyed, so the item state is uninstalled while the
    // application and the store still exist.
    void TearDown() override { ZVItemState::uninstall(); }

    struct Shown
    {
        QString title;
        bool enabled;
        QString action;
        qint64 identifier;
    };
    static QList<Shown> shown(QMenu &menu)
    {
        QList<Shown> items;
        for (QAction *a : menu.actions()) {
            // An action without an object, such as a leftover "stale" one, is listed with
            // identifier 0.
            auto object = zvObjectFromVariant<ZVObject>(a->data());
            items.append({a->text(), a->isEnabled(),
                          a->property(ZVOfInterestUtils::kActionProperty).toString(),
                          object ? object->identifier() : 0});
        }
        // Sorting by identifier lets the tests index the list without depending on the order of
        // the menu.
        std::sort(items.begin(), items.end(),
                  [](const Shown &a, const Shown &b) { return a.identifier < b.identifier; });
        return items;
    }

    // Holds a pointer to the main context of the store. The store belongs to the base class and so
    // is destroyed after this member.
    TestAppController application;
    RecordingTarget target;
};

TEST_F(MenuTest, ItemsAllOfInterestListEveryObjectDisabledToAddAndEnabledToRemove)
{
    store.addEntry("PerformerOfInterest", 1);
    store.addEntry("PerformerOfInterest", 2);
    store.addEntry("LabelOfInterest", 10);
    store.addEntry("GenreOfInterest", 20);
    // Performer 2 is on both releases and must be listed once, giving two artists. Label 10 and
    // genre 20 are shared as well, giving one item each.
    const QList<ZVItemPtr> items{release(100, 10, 20, {performer(1), performer(2, "Remixer")}),
                                 release(101, 10, 20, {performer(2)})};
    QMenu add, remove;
    // Must be gone after the update, or the add menu would have three items.
    add.addAction("stale");
    ZVOfInterestUtils::updateAddArtistMenu(&add, items, &target);
    ZVOfInterestUtils::updateRemoveArtistMenu(&remove, items, &target);
    const auto added = shown(add);
    ASSERT_EQ(added.size(), 2);
    for (const auto &item : added) {
        EXPECT_FALSE(item.enabled) << item.title.toStdString();
        EXPECT_EQ(item.action, "addPerformerToOfInterest:");
    }
    EXPECT_EQ(added[0].title, "#1");
    const auto removed = shown(remove);
    ASSERT_EQ(removed.size(), 2);
    for (const auto &item : removed) {
        EXPECT_TRUE(item.enabled);
        EXPECT_EQ(item.action, "removePerformerFromOfInterest:");
    }

    // The same items run through the label and genre menus. An object already of interest can't be
    // added again, so its add item is disabled and its remove item enabled.
    const struct
    {
        void (*update)(QMenu *, const QList<ZVItemPtr> &, zv::Responder *);
        const char *action;
        qint64 identifier;
        bool enabled;
    } others[] = {
        {&ZVOfInterestUtils::updateAddLabelMenu, "addLabelToOfInterest:", 10, false},
        {&ZVOfInterestUtils::updateRemoveLabelMenu, "removeLabelFromOfInterest:", 10, true},
        {&ZVOfInterestUtils::updateAddGenreMenu, "addGenreToOfInterest:", 20, false},
        {&ZVOfInterestUtils::updateRemoveGenreMenu, "removeGenreFromOfInterest:", 20, true},
    };
    for (const auto &other : others) {
        QMenu menu;
        other.update(&menu, items, &target);
        const auto list = shown(menu);
        ASSERT_EQ(list.size(), 1) << other.action;
        EXPECT_EQ(list[0].identifier, other.identifier) << other.action;
        EXPECT_EQ(list[0].action, other.action);
        EXPECT_EQ(list[0].enabled, other.enabled) << other.action;
    }

    // Choosing an item sends its action to the target with the object.
    remove.actions().at(0)->trigger();
    // The remove menu is used because a disabled QAction ignores trigger(). The size is asserted
    // before the list is indexed.
    ASSERT_EQ(target.received.size(), 1);
    EXPECT_EQ(target.received[0].first, "removePerformerFromOfInterest:");
    // Only the kind of object is checked, since the triggered item is the first in menu order,
    // which this test doesn't fix.
    EXPECT_TRUE(zvObjectFromVariant<ZVPerformer>(target.received[0].second));
}

TEST_F(MenuTest, AnEmptySelectionEmptiesTheMenuAndASharedArtistIsListedOnce)
{
    store.addEntry("PerformerOfInterest", 1, 0, true); // hidden: not of interest
    QMenu menu;
    menu.addAction("stale");
    ZVOfInterestUtils::updateAddArtistMenu(&menu, {}, &target);
    EXPECT_TRUE(menu.actions().isEmpty());

    // Performer 1 appears on three releases and 3 on one, so the menu must hold two items.
    const QList<ZVItemPtr> items{release(100, 0, 0, {performer(1), performer(3)}),
                                 release(101, 0, 0, {performer(1)}),
                                 release(102, 0, 0, {performer(1)})};
    ZVOfInterestUtils::updateAddArtistMenu(&menu, items, &target);
    const auto list = shown(menu);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].identifier, 1);
    // Both can be added, for different reasons: 1 has an entry but it is hidden, and 3 has none.
    EXPECT_TRUE(list[0].enabled);
    EXPECT_TRUE(list[1].enabled);
}

} // namespace
