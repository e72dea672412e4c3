// The index robot and the criteria index against a real store file.
#include "ZVOfInterestIndexRobot.h"
#include "OfInterestTestSupport.h"
#include "ZVOfInterestMatcher.h"
#include "ZVOfInterestUtils.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/OperationQueue.h"

#include <QCryptographicHash>

using namespace ofinterest_test;
using zv::ManagedObjectPtr;

namespace {

// Collects the robots that reported finishing, in the order of their calls, so a test can check
// both how often the delegate was told and by whom. Robots are given its address, so it has to
// outlive their runs.
class RecordingDelegate : public ZVOfInterestIndexRobotDelegate
{
public:
    void ofInterestIndexRobotDidFinish(ZVOfInterestIndexRobot *robot) override
    {
        // The robot works on the queue, yet its report is expected on the main thread; a call made
        // straight from the queue's thread would fail here.
        EXPECT_TRUE(zv::isMainThread());
        finished.append(robot);
    }
    // Plain pointers, which keep no robot alive. A test that drops the result of run() may look at
    // the count but must not follow the pointers; comparing one is meaningful while the test still
    // holds the robot.
    QList<ZVOfInterestIndexRobot *> finished;
};

class IndexRobotTest : public ::testing::Test
{
protected:
    // Puts label, genre and performers into the archived release alone and sets no relationship on
    // the record. A link found after a run was therefore made by the robot, unless the test set it
    // by hand on the returned record. The insert stays unsaved until the test saves the store.
    ManagedObjectPtr addRelease(qint64 identifier, qint64 label, qint64 genre,
                                const QList<qint64> &performers)
    {
        QList<ZVPerformerPtr> list;
        for (qint64 p : performers)
            list.append(performer(p));
        auto record = store.main().insertNewObjectForEntity("ReleaseOfInterest");
        record->setValue(identifier, "identifier");
        record->setValue(zv::archivableVariant(release(identifier, label, genre, list)), "object");
        return record;
    }
    // Reads through the main context, so after a run it shows what the robot's merge brought
    // there, together with unsaved changes made by the test.
    ManagedObjectPtr record(qint64 identifier)
    {
        return ZVExtensions::fetchFirstFor(store.main(), identifier,
                                           QStringLiteral("releaseOfInterestForIdentifier"));
    }
    // Runs one index robot on a queue and waits for it and for its merge.
    std::shared_ptr<ZVOfInterestIndexRobot> run()
    {
        auto robot = std::make_shared<ZVOfInterestIndexRobot>(&delegate, *store.stack);
        queue.addOperation(robot);
        queue.waitUntilAllOperationsAreFinished();
        // The queue being empty does not mean that the work handed to the main thread has run, as
        // this thread was busy waiting. Without this step a test could look at the links and the
        // delegate too early.
        zv::processPendingMainThreadCalls();
        return robot;
    }
    // The store's contents: the file and its write-ahead log, where commits go first.
    QByteArray fileHash()
    {
        // Both files go into one digest, the store first and the log second. A log that does not
        // exist fails to open and adds nothing, so the digest then covers the store file alone.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString &path :
             QStringList{store.path(), store.path() + QStringLiteral("-wal")}) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                hash.addData(file.readAll());
        }
        return hash.result();
    }

    // Members are destroyed in reverse order: the queue goes first, then the delegate and the
    // store that its robots were given. Keep the queue last when adding members.
    StoreFixture store;
    RecordingDelegate delegate;
    zv::OperationQueue queue{1};
};

TEST_F(IndexRobotTest, HidingThenUnhidingALabelClearsAndRestoresItsLinks)
{
    auto label = store.addEntry("LabelOfInterest", 10, 0);
    // Releases 100 and 101 start out linked by hand, so the first run has links to clear. Release
    // 102 carries label 11, which has no entry, and must stay without a link throughout.
    addRelease(100, 10, 0, {})->setObject(label, "label");
    addRelease(101, 10, 0, {})->setObject(label, "label");
    addRelease(102, 11, 0, {});
    ASSERT_TRUE(store.save());

    ZVOfInterestUtils::removeLabels({storeObject<ZVLabel>(10)}, true, *store.stack);
    run();
    EXPECT_FALSE(record(100)->objectForKey("label"));
    EXPECT_FALSE(record(101)->objectForKey("label"));

    ZVOfInterestUtils::addLabels({storeObject<ZVLabel>(10)}, true, *store.stack);
    run();
    EXPECT_EQ(linkedIdentifiers(record(100), "label"), QSet<qint64>{10});
    EXPECT_EQ(linkedIdentifiers(record(101), "label"), QSet<qint64>{10});
    EXPECT_FALSE(record(102)->objectForKey("label"));
    // One report for the hiding run and one for the unhiding run.
    EXPECT_EQ(delegate.finished.size(), 2);

    // What the main context shows is what a fresh reading of the file finds.
    zv::ManagedObjectContext fresh(store.stack->persistentStoreCoordinator());
    EXPECT_EQ(
        linkedIdentifiers(ZVExtensions::fetchFirstFor(fresh, 100, "releaseOfInterestForIdentifier"),
                          "label"),
        QSet<qint64>{10});
}

TEST_F(IndexRobotTest, AGenreAddedByHandLinksOlderReleasesAndAHiddenPerformerKeepsItsLinks)
{
    // Performer 30 is linked and then hidden, 32 has an entry but no link yet, and 31 has no entry
    // at all. Release 100 with {30, 31} must therefore end with {30}, and release 101 with {31,
    // 32} must end with {32}.
    auto hidden = store.addEntry("PerformerOfInterest", 30, 0, false);
    addRelease(100, 0, 20, {30, 31})->addObject(hidden, "performers");
    addRelease(101, 0, 20, {31, 32});
    store.addEntry("PerformerOfInterest", 32, 1);
    ASSERT_TRUE(store.save());
    ZVOfInterestUtils::removePerformers({storeObject<ZVPerformer>(30)}, false, *store.stack);
    // The genre entry comes after both releases were saved, so their links to 20 can come from
    // nothing but the robot's pass over older records.
    ZVOfInterestUtils::addGenres({storeObject<ZVGenre>(20)}, true, *store.stack);

    run();
    EXPECT_EQ(linkedIdentifiers(record(100), "genre"), QSet<qint64>{20});
    EXPECT_EQ(linkedIdentifiers(record(101), "genre"), QSet<qint64>{20});
    EXPECT_EQ(linkedIdentifiers(record(100), "performers"), QSet<qint64>{30});
    EXPECT_EQ(linkedIdentifiers(record(101), "performers"), QSet<qint64>{32});
}

TEST_F(IndexRobotTest, NoReleasesStillTellsTheDelegate)
{
    store.addEntry("LabelOfInterest", 10);
    ASSERT_TRUE(store.save());
    // Taken after the save, so the digest already includes the entry. A run without releases has
    // nothing to write, and even an empty commit that touched the file or its log would show as a
    // difference.
    const QByteArray before = fileHash();
    auto robot = run();
    ASSERT_EQ(delegate.finished.size(), 1);
    EXPECT_EQ(delegate.finished[0], robot.get());
    EXPECT_EQ(fileHash(), before);
}

TEST_F(IndexRobotTest, ACancelMidRunLeavesTheFileUnchangedAndTellsNobody)
{
    store.addEntry("LabelOfInterest", 10);
    // All 50 releases carry the followed label 10, so a run that went on despite the cancel would
    // set links and change the file.
    for (int i = 0; i < 50; ++i)
        addRelease(1000 + i, 10, 0, {});
    ASSERT_TRUE(store.save());
    const QByteArray before = fileHash();

    // Holding the coordinator's lock keeps the started robot from attaching its context; it is
    // cancelled meanwhile and finds that before its first record.
    auto coordinator = store.stack->persistentStoreCoordinator();
    coordinator->lock();
    auto robot = std::make_shared<ZVOfInterestIndexRobot>(&delegate, *store.stack);
    queue.addOperation(robot);
    // The result is kept and asserted after the unlock. A failing ASSERT returns from the test at
    // once, and doing that here would leave the coordinator locked with the robot still waiting
    // for it.
    const bool started = zv::test::waitUntil([&] { return robot->isExecuting(); });
    robot->cancel();
    coordinator->unlock();
    ASSERT_TRUE(started);
    queue.waitUntilAllOperationsAreFinished();
    zv::processPendingMainThreadCalls();
    EXPECT_TRUE(delegate.finished.isEmpty());
    EXPECT_EQ(fileHash(), before);
    EXPECT_FALSE(record(1000)->objectForKey("label"));
}

TEST_F(IndexRobotTest, AViewedMarkSetInTheMainContextDuringARunSurvivesItsMerge)
{
    store.addEntry("LabelOfInterest", 10);
    addRelease(100, 10, 0, {});
    ASSERT_TRUE(store.save());
    auto coordinator = store.stack->persistentStoreCoordinator();
    coordinator->lock();
    auto robot = std::make_shared<ZVOfInterestIndexRobot>(&delegate, *store.stack);
    queue.addOperation(robot);
    const bool started = zv::test::waitUntil([&] { return robot->isExecuting(); });
    // Set while the robot is executing but held up by the lock, and not saved. The mark thus lives
    // in the main context alone when the robot's links are merged into the same record.
    record(100)->setValue(true, "viewed");
    coordinator->unlock();
    ASSERT_TRUE(started);
    queue.waitUntilAllOperationsAreFinished();
    zv::processPendingMainThreadCalls();
    ASSERT_EQ(delegate.finished.size(), 1);

    auto marked = record(100);
    EXPECT_TRUE(marked->valueForKey("viewed").toBool());
    EXPECT_EQ(linkedIdentifiers(marked, "label"), QSet<qint64>{10});
    // This save writes the mark over a row that the robot has changed in the meantime. The fresh
    // context then shows whether the file holds both, the mark from here and the link from the
    // robot.
    ASSERT_TRUE(store.save());
    zv::ManagedObjectContext fresh(store.stack->persistentStoreCoordinator());
    auto stored = ZVExtensions::fetchFirstFor(fresh, 100, "releaseOfInterestForIdentifier");
    EXPECT_TRUE(stored->valueForKey("viewed").toBool());
    EXPECT_EQ(linkedIdentifiers(stored, "label"), QSet<qint64>{10});
}

// The criteria index answers what the visible templates answer, for every account form and for
// saved and unsaved entries.
TEST(CriteriaIndexTest, AnswersAsTheVisibleTemplates)
{
    StoreFixture store;
    // Shown and hidden entries are mixed with the account forms: 1 and 2 have no account, 3, 5 and
    // 7 belong to "dj", 4 belongs to "other". All of them are saved before the unsaved ones are
    // added.
    const struct
    {
        qint64 identifier;
        bool ignore;
        QVariant user;
    } entries[] = {
        {1, false, {}},  {2, true, {}},  {3, false, "dj"}, {4, false, "other"},
        {5, true, "dj"}, {6, false, ""}, {7, false, "dj"},
    };
    for (const auto &e : entries)
        store.addEntry("LabelOfInterest", e.identifier, 1, e.ignore, e.user);
    ASSERT_TRUE(store.save());
    store.addEntry("LabelOfInterest", 8, 1, false, "dj"); // unsaved
    store.addEntry("LabelOfInterest", 9, 1, true, "dj");  // unsaved, hidden
    // Identifier 4 now has two entries, a saved one of "other" and an unsaved one without an
    // account. An index that settled on one of them before looking at the account could give the
    // wrong answer.
    store.addEntry("LabelOfInterest", 4, 1, false, {});   // unsaved, beside another account's
    for (const QString &user :
         {QStringLiteral("dj"), QStringLiteral("*"), QStringLiteral("other")}) {
        ZVOfInterestCriteriaIndex index;
        zv::Error error;
        ASSERT_TRUE(index.rebuild(store.main(), user, &error));
        // The range goes one past the entries at both ends: 0 and 10 have none, so misses are
        // compared as well as hits.
        for (qint64 id = 0; id <= 10; ++id) {
            zv::Error templateError;
            const auto expected = ZVExtensions::fetchFirstUsingTemplate(
                store.main(), "visibleLabelsOfInterest", {{"IDENTIFIER", id}, {"USER", user}},
                &templateError);
            // A failed query must not pass for an entry that is not there, so the error is checked
            // before the result is used.
            ASSERT_FALSE(templateError);
            EXPECT_EQ(bool(index.find(ZVOfInterestKind::Label, id)), bool(expected))
                << user.toStdString() << " " << id;
            // The store holds labels alone, so a hit here would mean that the index mixes up the
            // kinds.
            EXPECT_FALSE(index.find(ZVOfInterestKind::Performer, id));
        }
    }
}

// One index rebuilt again and again (as the robot does per page) keeps answering what the
// template answers while entries change between rebuilds, here and in another context.
TEST(CriteriaIndexTest, RebuildsFollowChangesMadeBetweenThem)
{
    StoreFixture store;
    // Identifier n sits at position n - 1: entries[0] is 1, entries[3] is 4 and entries[4] is 5.
    // The steps below rely on this.
    QList<ManagedObjectPtr> entries;
    for (qint64 id = 1; id <= 6; ++id)
        entries.append(store.addEntry("LabelOfInterest", id, 1, false, "dj"));
    ASSERT_TRUE(store.save());
    zv::ManagedObjectContext other(store.stack->persistentStoreCoordinator());
    // Uses the template that is not limited to visible entries, because the last step has to find
    // entry 2 again while it is hidden. The check is an EXPECT since a fatal ASSERT cannot be used
    // in a function that returns a value.
    const auto otherEntry = [&](qint64 id) {
        zv::Error error;
        auto entry = ZVExtensions::fetchFirstUsingTemplate(
            other, "labelOfInterestForIdentifier", {{"IDENTIFIER", id}, {"USER", "dj"}}, &error);
        EXPECT_TRUE(entry) << id;
        return entry;
    };
    // The steps build on each other and their order matters: 2 is hidden first and unhidden last,
    // and the change of 5 to 50 is seen unsaved and then saved. At the end 2, 4, 6, 7, 30 and 50
    // are left, none of them hidden.
    const struct
    {
        const char *change;
        std::function<void()> apply;
    } steps[] = {
        {"nothing", [] {}},
        {"hidden elsewhere",
         [&] {
             otherEntry(2)->setValue(true, "ignore");
             ASSERT_TRUE(other.save());
         }},
        {"identifier changed elsewhere",
         [&] {
             otherEntry(3)->setValue(qint64(30), "identifier");
             ASSERT_TRUE(other.save());
         }},
        {"linked by a saved record (version only)",
         [&] {
             auto record = store.main().insertNewObjectForEntity("ReleaseOfInterest");
             record->setValue(qint64(900), "identifier");
             // Entry 4 gains a link while its identifier, account and hidden flag stay as they
             // were. The index must notice or ignore the change without losing the entry.
             record->setObject(entries[3], "label");
             ASSERT_TRUE(store.save());
         }},
        {"identifier changed here, unsaved",
         [&] { entries[4]->setValue(qint64(50), "identifier"); }},
        {"saved", [&] { ASSERT_TRUE(store.save()); }},
        {"added, unsaved", [&] { store.addEntry("LabelOfInterest", 7, 1, false, "dj"); }},
        {"deleted here and saved",
         [&] {
             store.main().deleteObject(entries[0]);
             ASSERT_TRUE(store.save());
         }},
        {"unhidden elsewhere",
         [&] {
             otherEntry(2)->setValue(false, "ignore");
             ASSERT_TRUE(other.save());
         }},
    };
    // Declared outside the loop on purpose: a new index per step could not show answers left over
    // from an earlier rebuild.
    ZVOfInterestCriteriaIndex index;
    for (const auto &step : steps) {
        step.apply();
        zv::Error error;
        ASSERT_TRUE(index.rebuild(store.main(), "dj", &error)) << step.change;
        // Reaches past 50 so that both the old and the new identifiers are asked for, 3 and 30 as
        // well as 5 and 50. An old one that still answers is as wrong as a new one that does not.
        for (qint64 id = 0; id <= 60; ++id) {
            zv::Error templateError;
            const auto expected = ZVExtensions::fetchFirstUsingTemplate(
                store.main(), "visibleLabelsOfInterest", {{"IDENTIFIER", id}, {"USER", "dj"}},
                &templateError);
            ASSERT_FALSE(templateError);
            // Compares the entries themselves and not just whether there is one, so the index has
            // to hand out the main context's own object.
            EXPECT_EQ(index.find(ZVOfInterestKind::Label, id), expected)
                << step.change << ", identifier " << id;
        }
    }
}

// The matcher finds the account's stored records (its own and those without an account) wherever
// they lie in a page, in pages longer and shorter than one query's worth, and inserts the rest.
TEST(MatcherTest, APageSkipsTheAccountsStoredRecordsWhereverTheyLie)
{
    StoreFixture store;
    store.addEntry("GenreOfInterest", 5, 1, false, "dj");
    const auto storeRecord = [&](qint64 identifier, const QVariant &user) {
        auto record = store.main().insertNewObjectForEntity("ReleaseOfInterest");
        record->setValue(identifier, "identifier");
        if (user.isValid())
            record->setValue(user, "user");
    };
    // In the page that starts at 1000 these lie at the first and last positions, 0 and 99, and in
    // small groups at 31 to 33 and 63 to 64. 2001 is the middle of the short page.
    const QList<qint64> ours = {1000, 1031, 1032, 1033, 1063, 1064, 1099, 2001};
    for (qint64 id : ours)
        storeRecord(id, "dj");
    storeRecord(1070, {});
    storeRecord(1040, "other");
    storeRecord(2002, "other");
    ASSERT_TRUE(store.save());

    ZVOfInterestMatcher matcher(store.main(), "dj", {},
                                [] { return QDateTime::currentDateTimeUtc(); });
    const auto page = [](qint64 first, int count) {
        QList<ZVReleasePtr> releases;
        // Each release carries genre 5, which "dj" follows, so all of them match, and whether one
        // is inserted depends on the stored records alone.
        for (qint64 id = first; id < first + count; ++id)
            releases.append(release(id, 0, 5, {}));
        return releases;
    };
    zv::Error error;
    ASSERT_TRUE(matcher.matchReleases(page(1000, 100), &error));
    // Seven records of "dj" and 1070, which has no account, lie in this page and are skipped. 1040
    // belongs to "other" and does not count, so 92 are inserted.
    EXPECT_EQ(matcher.insertedReleases(), 100 - 8);
    ASSERT_TRUE(matcher.matchReleases(page(2000, 3), &error));
    EXPECT_EQ(matcher.insertedReleases(), 100 - 8 + 2);
    // The same page again, with its 92 new records still unsaved. The matcher has to find these
    // too, or the total would rise above 94.
    ASSERT_TRUE(matcher.matchReleases(page(1000, 100), &error));
    EXPECT_EQ(matcher.insertedReleases(), 100 - 8 + 2);

    QHash<qint64, int> rows;
    for (const auto &record : ZVExtensions::fetchAllForEntity(store.main(), "ReleaseOfInterest"))
        ++rows[record->valueForKey("identifier").toLongLong()];
    // Counts rows per identifier, which catches a duplicate that the matcher's own counter would
    // miss. 1040 has two rows, one for "other" and one inserted for "dj"; 2002 below has two for
    // the same reason.
    for (qint64 id = 1000; id < 1100; ++id)
        EXPECT_EQ(rows.value(id), id == 1040 ? 2 : 1) << id;
    EXPECT_EQ(rows.value(2000), 1);
    EXPECT_EQ(rows.value(2001), 1);
    EXPECT_EQ(rows.value(2002), 2);
}

// The records' archives are made on a worker while the next pages are matched: saves that come
// right after a page (racing the worker), after several pages, and after a record was deleted
// write each remaining record's own archive, byte for byte, and nothing of the deleted one.
TEST(MatcherTest, RecordsArchivedBesideTheMatchingAreSavedAsTheirOwnArchives)
{
    StoreFixture store;
    store.addEntry("GenreOfInterest", 5, 1, false, "dj");
    ASSERT_TRUE(store.save());
    ZVOfInterestMatcher matcher(store.main(), "dj", {},
                                [] { return QDateTime::currentDateTimeUtc(); });
    QHash<qint64, QByteArray> expected;
    zv::Error error;
    qint64 next = 1;
    // Pages of 200 and whether to save after each.
    const bool saveAfter[] = {true, false, false, true, true, false};
    for (const bool save : saveAfter) {
        QList<ZVReleasePtr> page;
        for (int i = 0; i < 200; ++i, ++next) {
            // Label and performer change from release to release with different periods, so
            // archives differ in more than the identifier. Release 1 gets label 101 and performer
            // 1001, release 14 gets label 100 and performer 1001.
            const auto r = release(next, 100 + next % 7, 5, {performer(1000 + next % 13)});
            page.append(r);
            expected.insert(next, zv::KeyedArchiver::archivedDataWithRootObject(r));
        }
        ASSERT_TRUE(matcher.matchReleases(page, &error));
        matcher.archiveNewRecords();
        if (save) {
            // Follows the hand-over at once, so the worker may still be archiving records that
            // this save has to write.
            ASSERT_TRUE(store.save());
        }
    }
    // A record of the last, unsaved page deleted after its archive was handed over.
    const qint64 deleted = next - 3;
    store.main().deleteObject(ZVExtensions::fetchFirstFor(
        store.main(), deleted, QStringLiteral("releaseOfInterestForIdentifier")));
    expected.remove(deleted);
    ASSERT_TRUE(store.save());

    // A fresh context has none of the main context's objects, so the archives compared below come
    // from the store: 1199 records, the 1200 made less the deleted one.
    zv::ManagedObjectContext fresh(store.stack->persistentStoreCoordinator());
    const auto records = ZVExtensions::fetchAllForEntity(fresh, "ReleaseOfInterest");
    ASSERT_EQ(records.size(), expected.size());
    for (const auto &record : records) {
        const qint64 id = record->valueForKey("identifier").toLongLong();
        ASSERT_TRUE(expected.contains(id)) << id;
        EXPECT_EQ(record->archivedDataForKey("object"), expected.value(id)) << id;
    }
}

} // namespace
