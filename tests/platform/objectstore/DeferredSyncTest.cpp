// Saves that defer their sync and the call that makes the store durable: what each leaves
// unsynced on the disk, seen through a recording VFS, and the sync level they leave behind.
#include "TestStoreModel.h"
#include "support/SqliteSyncRecorder.h"
#include "support/TestSupport.h"

#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

using namespace zv;

namespace {

// The level belongs to a connection and not to the file, so it is read through the coordinator's
// own connection. 2 is FULL; -1 means the query gave no row.
qint64 synchronousLevel(PersistentStoreCoordinator &coordinator)
{
    qint64 level = -1;
    coordinator.withConnection([&](SqliteConnection &db) {
        return db.query(
            QStringLiteral("PRAGMA synchronous"), {},
            [&](const QVariantList &row) {
                level = row.value(0).toLongLong();
                return false;
            },
            nullptr);
    });
    return level;
}

// Leaving the write-ahead log needs exclusive access to the database, so the statement has to run
// on the connection that already has the store open.
bool runOnConnection(PersistentStoreCoordinator &coordinator, const QString &sql)
{
    return coordinator.withConnection([&](SqliteConnection &db) { return db.exec(sql, nullptr); });
}

// The steps form one sequence on one store: each starts from the log and the contexts that the
// step before it left, so their order matters. Adding or moving a step changes what the later ones
// should expect.
TEST(DeferredSyncTest, OnlyDeferredSavesLeaveWritesUnsyncedAndMakeDurableSyncsThem)
{
    test::TestItem::registerClass();
    // Created before the store is opened, because SQLite ties a connection to its VFS at that
    // moment.
    test::SqliteSyncRecorder recorder;
    const QString path = test::makeScratchFolder("deferred-sync") + "/test.sqlite";
    auto coordinator = PersistentStoreCoordinator::create(test::makeTestModel());
    ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, path));
    // Negative identifiers are refused, as a full disk would refuse a save.
    ASSERT_TRUE(runOnConnection(*coordinator,
                                "CREATE TRIGGER refuse BEFORE INSERT ON \"Entry\" WHEN "
                                "NEW.identifier < 0 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Both contexts save through one coordinator and so into one log, which lets a save by one
    // settle what the other left unsynced.
    ManagedObjectContext robot(coordinator);
    ManagedObjectContext other(coordinator);
    qint64 next = 1;
    // An identifier of 0 takes the next free number. The first two calls give 1 and 2; add(robot,
    // -1) uses -1 and leaves the counter alone.
    const auto add = [&](ManagedObjectContext &context, qint64 identifier = 0) {
        auto entry = context.insertNewObjectForEntity("Entry");
        entry->setValue(identifier ? identifier : next++, "identifier");
        return entry;
    };
    Error error;

    // None expects no unsynced writes at all, Some expects more than before the step, and Same
    // expects the count unchanged.
    enum Unsynced { None, Some, Same };
    // A difference of two sync counts is not negative, so -1 can mark a step whose syncs are not
    // compared.
    constexpr int kUnchecked = -1;
    const struct
    {
        const char *name;
        std::function<bool()> step;
        bool succeeds;
        Unsynced log;   // the write-ahead log's writes not synced after the step
        int logSyncs;   // syncs of the log during the step
        Unsynced store; // the same for the database file
    } steps[] = {
        {"deferred save",
         [&] {
             add(robot), add(robot);
             return robot.saveDeferringSync(&error);
         },
         true, Some, 0, Same},
        {"another deferred save",
         [&] {
             add(robot);
             return robot.saveDeferringSync(&error);
         },
         true, Some, 0, Same},
        {"another context's save after it syncs as always",
         [&] {
             // A sync covers the whole file, so the single one this save makes also settles the
             // writes of both deferred saves before it. The unsynced count falls to 0.
             add(other);
             return other.save(&error);
         },
         true, None, 1, Same},
        {"deferred save again",
         [&] {
             add(robot);
             return robot.saveDeferringSync(&error);
         },
         true, Some, 0, Same},
        {"failed deferred save",
         [&] {
             auto refused = add(robot, -1);
             const bool saved = robot.saveDeferringSync(&error);
             // The refused entry has to leave the context, or the last step's save with the same
             // context would run into the trigger again.
             robot.deleteObject(refused);
             return saved;
         },
         false, Same, 0, Same},
        {"making durable with a failing disk",
         [&] {
             recorder.setFailLogSyncs(true);
             const bool synced = coordinator->makeDurable(&error);
             // Switched back before the step returns, so the next step can sync. The writes must
             // still count as unsynced after the failure, so that a later call can make them
             // durable.
             recorder.setFailLogSyncs(false);
             EXPECT_EQ(error.userInfo().value("SQLiteErrorCode").toInt(), SQLITE_IOERR_FSYNC);
             return synced;
         },
         false, Same, 0, Same},
        // Synced, then checkpointed: the checkpoint syncs the log again before copying it.
        {"making durable", [&] { return coordinator->makeDurable(&error); }, true, None, 2, None},
        {"making durable with nothing new", [&] { return coordinator->makeDurable(&error); }, true,
         None, 1, None},
        {"leaving the write-ahead log",
         [&] { return runOnConnection(*coordinator, "PRAGMA journal_mode=DELETE"); }, true, None,
         kUnchecked, None},
        {"deferred save into a rollback journal syncs as always",
         [&] {
             add(robot);
             return robot.saveDeferringSync(&error);
         },
         true, None, 0, None},
    };
    // Taken after the store and the trigger are set up, so their writes and syncs are not charged
    // to the first step.
    auto log = recorder.log(path), store = recorder.file(path);
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        // A leftover error from a failing step would make the next successful one look failed.
        error = {};
        EXPECT_EQ(s.step(), s.succeeds) << error.localizedDescription().toStdString();
        EXPECT_EQ(bool(error), !s.succeeds);
        const auto logNow = recorder.log(path), storeNow = recorder.file(path);
        const auto expect = [](Unsynced expected, int before, int now) {
            if (expected == Same)
                EXPECT_EQ(now, before);
            else if (expected == None)
                EXPECT_EQ(now, 0);
            else
                EXPECT_GT(now, before);
        };
        expect(s.log, log.unsyncedWrites, logNow.unsyncedWrites);
        expect(s.store, store.unsyncedWrites, storeNow.unsyncedWrites);
        // The recorder's counts add up over the whole test, so a step's own syncs are the
        // difference.
        if (s.logSyncs != kUnchecked) {
            EXPECT_EQ(logNow.syncs - log.syncs, s.logSyncs);
        }
        // Every save leaves full syncs behind it, failed or not.
        EXPECT_EQ(synchronousLevel(*coordinator), 2);
        // Each step is measured against the one before it, not against the start.
        log = logNow;
        store = storeNow;
    }
    coordinator->removePersistentStore();
}

// SQLite's automatic checkpoint runs once the log holds a thousand pages (of 4 KB and a
// header each): a log bigger than that after a save has not been checkpointed since.
constexpr qint64 kAutomaticCheckpointLog = 1000 * (4096 + 24);

// Follows the size of the log file through three jobs on one store. SQLite does not shrink the log
// at an ordinary checkpoint but writes from its start again, so the size shows how far the log had
// grown since it was last emptied.
TEST(DeferredSyncTest, DeferredSavesCheckpointOnlyPastTheBoundAndMakeDurableEmptiesTheLog)
{
    const QString path = test::makeScratchFolder("deferred-checkpoint") + "/test.sqlite";
    auto coordinator = PersistentStoreCoordinator::create(test::makeTestModel());
    ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, path));
    // 8388608 bytes, about twice the size at which the automatic checkpoint would run, so the two
    // can be told apart.
    constexpr qint64 kBound = 8 * 1024 * 1024;
    coordinator->withConnection([&](SqliteConnection &db) {
        EXPECT_EQ(db.deferredCheckpointBound(), SqliteConnection::kDefaultDeferredCheckpointBound);
        db.setDeferredCheckpointBound(kBound);
        return true;
    });
    ManagedObjectContext robot(coordinator);
    ManagedObjectContext other(coordinator);
    const auto logSize = [&] { return QFileInfo(path + "-wal").size(); };
    qint64 next = 1;
    // About 200 KB a save.
    constexpr qint64 kSaveSize = 4 * 50 * 1024;
    const auto save = [&](ManagedObjectContext &context, bool deferring) {
        for (int i = 0; i < 4; ++i) {
            auto entry = context.insertNewObjectForEntity("Entry");
            entry->setValue(next, "identifier");
            entry->setValue(QString(50 * 1024, QLatin1Char('a' + next % 26)), "user");
            ++next;
        }
        return deferring ? context.saveDeferringSync() : context.save();
    };
    // Thirty deferred saves hold at least 6144000 bytes, more than the 4120000 of an automatic
    // checkpoint and less than the bound, so a log that long proves neither ran. The upper limits
    // allow two saves more, since the save that passes a limit is written before the checkpoint.
    const struct
    {
        const char *name;
        ManagedObjectContext &context;
        bool deferring;
        int saves;
        qint64 largestLogAtMost; // the log's size after any of the saves
        qint64 finalLogAtLeast;
    } jobs[] = {
        {"deferred saves below the bound run no checkpoint", robot, true, 30, kBound,
         30 * kSaveSize},
        {"deferred saves past the bound checkpoint during the job", robot, true, 80,
         kBound + 2 * kSaveSize, 0},
        {"other saves checkpoint as usual", other, false, 30,
         kAutomaticCheckpointLog + 2 * kSaveSize, 0},
    };
    for (const auto &job : jobs) {
        SCOPED_TRACE(job.name);
        qint64 largest = 0;
        for (int i = 0; i < job.saves; ++i) {
            ASSERT_TRUE(save(job.context, job.deferring));
            largest = std::max(largest, logSize());
        }
        EXPECT_LE(largest, job.largestLogAtMost);
        EXPECT_GE(logSize(), job.finalLogAtLeast);
        if (job.deferring) {
            // Written past the bound, the log was restarted after a checkpoint.
            if (job.saves * kSaveSize > kBound) {
                // Eighty saves come to 16384000 bytes, so the log must have reached at least
                // 7979008. A smaller maximum would mean that checkpoints ran too early.
                EXPECT_GT(largest, kBound - 2 * kSaveSize);
            }
            // The job's end copies everything into the file and empties the log.
            ASSERT_TRUE(coordinator->makeDurable());
            // The next job relies on this too: a log still at 8 MB would break the last job's
            // limit of 4529600 before it wrote anything.
            EXPECT_EQ(logSize(), 0);
        }
    }
    FetchRequest all = FetchRequest::forEntity("Entry");
    // next starts at 1, so after 140 saves of four entries it is 561 and the store must hold 560.
    // A fresh context is used for the count, with none of the saved objects in it.
    EXPECT_EQ(ManagedObjectContext(coordinator).countForFetchRequest(all), next - 1);
    coordinator->removePersistentStore();
}

} // namespace
