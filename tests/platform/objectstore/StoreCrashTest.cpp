/*
 * Runs this same test program as a child process, kills it with SIGKILL in the middle of its work
 * and then inspects the store file from outside. The StoreCrashChild tests are the child side:
 * they loop until killed, print a line after each finished unit of work, and skip unless an
 * environment variable hands them a path. The StoreCrash tests are the parent side: they choose a
 * child test by filter, collect its output and compare it with what Python's sqlite3 module reads
 * from the file.
 */
#include "TestStoreModel.h"
#include "support/TestSupport.h"

#include "objectstore/ManagedObjectContext.h"
#include "objectstore/MigrationManager.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <random>
#include <unistd.h>

using namespace zv;

namespace {

// The child tests belong to the ordinary test program, so these variables are what tells a child
// run from a normal one. The store and migration variables carry a path; for the deferring one its
// presence alone counts.
const char *kChildStoreVariable = "ZV_CRASH_CHILD_STORE";
const char *kChildDeferringVariable = "ZV_CRASH_CHILD_DEFERRING";
const char *kChildMigrationVariable = "ZV_CRASH_CHILD_MIGRATION";
// Migration must neither lose nor add entries, so the parent expects exactly this number after
// each kill, in either version.
constexpr int kFixtureEntries = 50;

// Run as a child of KilledMigrationLeavesOneWholeStore: puts a version 1 store in
// place, migrates it to version 2 and replaces it, over and over.
TEST(StoreCrashChild, MigratesInALoop)
{
    const QString folder = qEnvironmentVariable(kChildMigrationVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    zv::test::TestItem::registerClass();
    auto v1 = zv::test::makeTestModel();
    auto v2 = zv::test::secondVersion();
    const QString store = folder + "/store.sqlite";
    for (;;) {
        // QFile::copy does not overwrite, so a copy left by the previous turn or by a killed child
        // has to go first.
        QFile::remove(folder + "/copy.sqlite");
        ASSERT_TRUE(QFile::copy(folder + "/fixture.sqlite", folder + "/copy.sqlite"));
        // The fixture is copied under another name and then renamed over the store. A rename
        // within one folder replaces the target in one step, so a kill during the slow copy never
        // leaves half a file at the store's path.
        ASSERT_EQ(::rename(QFile::encodeName(folder + "/copy.sqlite").constData(),
                           QFile::encodeName(store).constData()),
                  0);
        QFile::remove(folder + "/backup.sqlite");
        MigrationManager manager(v1, v2);
        Error error;
        // The migration writes to a file of its own; the store's path gets the result in the
        // replaceStore call that follows.
        ASSERT_TRUE(manager.migrateStore(store, kSQLiteStoreType, folder + "/store.Test_2.sqlite",
                                         MappingModel::inferred(v1, v2), &error))
            << error.localizedDescription().toStdString();
        ASSERT_TRUE(MigrationManager::replaceStore(store, folder + "/store.Test_2.sqlite",
                                                   folder + "/backup.sqlite", &error));
        // Written straight to the descriptor: text held in a stdio buffer would be lost with the
        // killed process, while bytes already in the pipe still reach the parent.
        if (::write(STDOUT_FILENO, "migrated\n", 9) < 0)
            return;
    }
}

// Run as a child of KilledSaverLosesNothingItReportedCommitted: saves in a loop and
// reports each committed save on stdout until it is killed. Asked to defer, it saves as a long
// job does: saves that defer their sync (with a small bound on the log, so that some of them
// checkpoint) and, every twentieth round, the job's end that makes them durable.
TEST(StoreCrashChild, SavesInALoop)
{
    const QString path = qEnvironmentVariable(kChildStoreVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    const bool deferring = qEnvironmentVariableIsSet(kChildDeferringVariable);
    zv::test::TestItem::registerClass();
    auto coordinator = PersistentStoreCoordinator::create(zv::test::makeTestModel());
    ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, path));
    coordinator->withConnection([](SqliteConnection &db) {
        db.setDeferredCheckpointBound(256 * 1024);
        return true;
    });
    ManagedObjectContext context(coordinator);
    const auto save = [&] { return deferring ? context.saveDeferringSync() : context.save(); };
    int rounds = 0;
    FetchRequest last = FetchRequest::forEntity("Entry");
    last.sortDescriptors = {{"identifier", false}};
    last.fetchLimit = 1;
    auto top = context.executeFetchRequest(last).value(0);
    // Goes on from the highest identifier a killed child left behind: with 41 stored the next is
    // 42, and an empty store starts at 1. This keeps the identifiers free of gaps, which the
    // parent checks.
    qint64 next = top ? top->valueForKey("identifier").toLongLong() + 1 : 1;
    for (;;) {
        // A few rows per save, one update and a delete, so that every save rewrites pages.
        for (int i = 0; i < 3; ++i) {
            auto entry = context.insertNewObjectForEntity("Entry");
            entry->setValue(next, "identifier");
            entry->setValue(QString(200, QLatin1Char('a' + next % 26)), "user");
            entry->setValue(archivableVariant(std::make_shared<zv::test::TestItem>(next, "x")),
                            "object");
            ++next;
        }
        // Null in a child that began with an empty store, which then makes no updates. Otherwise
        // it stays the entry that was highest at the start, updated again each round.
        if (top) {
            top->setValue(double(next), "score");
        }
        auto scratch = context.insertNewObjectForEntity("Tag");
        scratch->setValue("scratch", "name");
        // The three new entries are committed here, but reported only after the second save. A
        // kill in between leaves up to three identifiers in the store that the parent never heard
        // of.
        ASSERT_TRUE(save());
        context.deleteObject(scratch);
        ASSERT_TRUE(save());
        // Rounds are counted only when deferring, as the left side is tested first. The job's end
        // comes in rounds 20, 40 and so on, before that round is reported.
        if (deferring && ++rounds % 20 == 0) {
            ASSERT_TRUE(coordinator->makeDurable());
        }
        // The counter already points past the last entry: a first round inserts 1, 2 and 3, leaves
        // next at 4 and reports "committed 3".
        const QByteArray line = "committed " + QByteArray::number(next - 1) + "\n";
        if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) < 0)
            return;
    }
}

// Reads the file with a separate SQLite client, so the check does not depend on the store code
// under test. Prints three words, such as "ok 12 12" for the integrity result, the distinct
// identifiers and the highest one. A child killed before it made the Entry table gives "ok 0 0",
// and an empty table does too, because its maximum is None.
QByteArray pythonCheck(const QString &path)
{
    const QString script = QStringLiteral(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "ok = db.execute('PRAGMA integrity_check').fetchone()[0]\n"
        "n, top = 0, 0\n"
        "if db.execute(\"SELECT 1 FROM sqlite_master WHERE name='Entry'\").fetchone():\n"
        "    n, top = db.execute('SELECT COUNT(DISTINCT identifier), MAX(identifier) FROM "
        "Entry').fetchone()\n"
        "print(ok, n, top or 0)\n");
    QByteArray out;
    QByteArray err;
    const int code
        = zv::test::runProcess(zv::test::systemPython(), {"-c", script, path}, &out, &err);
    EXPECT_EQ(code, 0) << err.toStdString();
    return out.trimmed();
}

// Kills a saving child at random moments and checks the store after each kill.
void killSaverRepeatedly(bool deferring)
{
    const QString path = zv::test::makeScratchFolder(deferring ? "crash-deferring" : "crash")
                         + "/crash.sqlite";
    // A fixed seed repeats the same delays from run to run; where the child stands when the kill
    // comes still varies.
    std::mt19937 random(20240229);
    std::uniform_int_distribution<int> delay(0, 120);
    qint64 committed = 0;
    // The highest identifier found after the last round: a save that committed just before its
    // kill went unreported, and the next child goes on from it.
    qint64 stored = 0;
    int killsAfterCommits = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildStoreVariable, path);
        if (deferring)
            environment.insert(kChildDeferringVariable, "1");
        child.setProcessEnvironment(environment);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({"--gtest_filter=StoreCrashChild.SavesInALoop"});
        child.start();
        ASSERT_TRUE(child.waitForStarted());
        // Most rounds kill the child inside its save loop; some while it starts up.
        QByteArray output;
        // Rounds 0 and 4 do not wait and may hit the child while it starts. Rounds 1, 2, 3 and 5
        // wait for a first commit, and these four are what the count of more than three at the end
        // relies on.
        if (round % 4 != 0) {
            // The wait also ends when the child exits or stays silent for 20 seconds, so a failing
            // child cannot hang the test.
            while (!output.contains("committed") && child.waitForReadyRead(20000))
                output += child.readAllStandardOutput();
        }
        QThread::msleep(delay(random));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        // Lines written between the last read and the kill are still in the pipe. Without this
        // read a committed save would look unreported.
        output += child.readAllStandardOutput();
        const QList<QByteArray> lines = output.split('\n');
        qint64 reported = 0;
        // The last matching line wins, and the test framework's own output is passed over by the
        // prefix, which is 10 characters long.
        for (const QByteArray &line : lines)
            if (line.startsWith("committed "))
                reported = line.mid(10).toLongLong();
        if (reported > committed) {
            committed = reported;
            ++killsAfterCommits;
        }
        const QList<QByteArray> check = pythonCheck(path).split(' ');
        ASSERT_EQ(check.size(), 3) << round;
        EXPECT_EQ(check[0], "ok") << round;
        const qint64 distinct = check[1].toLongLong();
        const qint64 top = check[2].toLongLong();
        // Every reported save is there, and nothing beyond the one save in progress when the
        // child was killed.
        EXPECT_GE(top, committed) << round;
        // Identifiers run from 1 without gaps, so their distinct count equals the highest. A save
        // that was stored in part, say 43 without 42, would break this.
        EXPECT_EQ(distinct, top) << round;
        // The bound starts from whichever is higher. If 30 was reported but 33 found, the next
        // child begins at 34, and a kill before its first report may leave 36, which is 33 + 3.
        EXPECT_LE(top, std::max(committed, stored) + 3) << round;
        stored = std::max(stored, top);
    }
    EXPECT_GT(killsAfterCommits, 3) << committed;
    std::cout << "kills after commits: " << killsAfterCommits << ", saves: " << committed << "\n";
}

TEST(StoreCrash, KilledSaverLosesNothingItReportedCommitted)
{
    // An ASSERT that fails in the helper returns from the helper alone, so the second mode still
    // runs after a failure in the first.
    for (const bool deferring : {false, true}) {
        SCOPED_TRACE(deferring ? "saves deferring their sync" : "saves");
        killSaverRepeatedly(deferring);
    }
}

TEST(StoreCrash, KilledMigrationLeavesOneWholeStore)
{
    const QString folder = zv::test::makeScratchFolder("migration-crash");
    {
        // The inner scope drops the context and the coordinator before a child starts, because the
        // child copies fixture.sqlite alone and nothing beside it.
        auto coordinator = PersistentStoreCoordinator::create(zv::test::makeTestModel());
        ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, folder + "/fixture.sqlite"));
        ManagedObjectContext context(coordinator);
        for (int i = 1; i <= kFixtureEntries; ++i)
            context.insertNewObjectForEntity("Entry")->setValue(i, "identifier");
        ASSERT_TRUE(context.save());
    }
    // Has no allowance for an absent table: a store without metadata or entries makes the script
    // fail, and its exit code then fails the round.
    const QString script = QStringLiteral(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "ok = db.execute('PRAGMA integrity_check').fetchone()[0]\n"
        "version = db.execute(\"SELECT value FROM _metadata WHERE key='modelVersion'\")"
        ".fetchone()[0]\n"
        "n = db.execute('SELECT COUNT(*) FROM Entry').fetchone()[0]\n"
        "print(ok, version, n)\n");
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delay(0, 60);
    int migrations = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildMigrationVariable, folder);
        child.setProcessEnvironment(environment);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({"--gtest_filter=StoreCrashChild.MigratesInALoop"});
        child.start();
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        // Waiting for a first migration ensures that the store exists before the kill. It also
        // gives at least one migration per round, hence the 6 expected after six rounds.
        while (!output.contains("migrated") && child.waitForReadyRead(20000))
            output += child.readAllStandardOutput();
        QThread::msleep(delay(random));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        output += child.readAllStandardOutput();
        migrations += int(output.count("migrated"));
        // Whatever the moment of the kill, the store's path holds one whole store.
        QByteArray out;
        QByteArray err;
        ASSERT_EQ(zv::test::runProcess(zv::test::systemPython(),
                                       {"-c", script, folder + "/store.sqlite"}, &out, &err),
                  0)
            << err.toStdString();
        const QList<QByteArray> check = out.trimmed().split(' ');
        ASSERT_EQ(check.size(), 3) << out.toStdString();
        EXPECT_EQ(check[0], "ok") << round;
        // Both versions are valid outcomes: the kill may come before or after the new file takes
        // the store's place.
        EXPECT_TRUE(check[1] == "1" || check[1] == "2") << check[1].toStdString();
        EXPECT_EQ(check[2].toInt(), kFixtureEntries) << round;
    }
    EXPECT_GE(migrations, 6);
}

} // namespace
