/*
 * Checks that no committed entry is lost when store files are consolidated, copied, migrated,
 * replaced or removed, whether or not a write-ahead log lies beside them. saveEntries builds a
 * store with a known number of entries, optionally as a crash would leave it; entryCount reopens a
 * file with a given model and counts them; sideFiles tells what SQLite left next to it. Order
 * matters in these tests: a log has to be folded into its file before the file is copied alone,
 * and a store has to be closed before it is replaced. The last test uses plain text files to look
 * at the renaming by itself.
 */
#include "TestStoreModel.h"
#include "support/TestSupport.h"

#include "objectstore/ManagedObjectContext.h"
#include "objectstore/MigrationManager.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Five commits make ten entries, the count most tests here expect.
constexpr int kCommits = 5;

// Saves kCommits transactions of two entries each into the store at path; when
// crashedCopy is given, copies the file and its write-ahead log there while the store
// is still open, as a crash would leave them.
void saveEntries(const QString &path, const QString &crashedCopy = {})
{
    // A failed assertion here returns from this helper only; the calling test goes on.
    auto coordinator = PersistentStoreCoordinator::create(zv::test::makeTestModel());
    ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, path));
    ManagedObjectContext context(coordinator);
    for (int i = 0; i < kCommits * 2; ++i) {
        context.insertNewObjectForEntity("Entry")->setValue(i + 1, "identifier");
        // i runs from 0 to 9 and the save comes at each odd value, so the commits hold the
        // identifiers 1 and 2, then 3 and 4, up to 9 and 10.
        if (i % 2 == 1) {
            ASSERT_TRUE(context.save());
        }
    }
    if (crashedCopy.isEmpty())
        return;
    // An empty log would mean the commits are already in the main file, and the copy would no
    // longer stand for a crash.
    ASSERT_GT(QFileInfo(path + "-wal").size(), 0);
    // The shared memory file is not copied, since SQLite rebuilds it from the log. QFile::copy
    // does not overwrite, so neither target may exist yet.
    for (const char *suffix : {"", "-wal"}) {
        ASSERT_TRUE(QFile::copy(path + suffix, crashedCopy + suffix));
    }
}

// Opening creates a missing store, so a path without a file gives 0 instead of a failure. The
// model has to match the version the file was written with.
qsizetype entryCount(const QString &path, const ManagedObjectModelPtr &model)
{
    auto coordinator = PersistentStoreCoordinator::create(model);
    EXPECT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, path));
    ManagedObjectContext context(coordinator);
    return context.executeFetchRequest(FetchRequest::forEntity("Entry")).size();
}

// Returns the suffixes alone, such as "-wal", and an empty list when the store's file stands by
// itself.
QStringList sideFiles(const QString &path)
{
    QStringList found;
    for (const QString &suffix : PersistentStoreCoordinator::sideFileSuffixes())
        if (QFileInfo::exists(path + suffix))
            found.append(suffix);
    return found;
}

// A store closed normally and one left with its log by a crash: once consolidated, the
// file alone holds every commit; migrated and replaced, the store keeps them all and no
// log is left beside it.
TEST(StoreFiles, EveryCommitSurvivesCopyingMigratingAndReplacing)
{
    zv::test::TestItem::registerClass();
    const struct
    {
        const char *name;
        bool crashed;
    } cases[] = {{"closed", false}, {"crashed with a log", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = zv::test::makeScratchFolder("store-files");
        const QString store = folder + "/store.sqlite";
        if (c.crashed) {
            // The live store is closed normally when the helper returns; only the copy keeps its
            // log.
            saveEntries(folder + "/live.sqlite", store);
            EXPECT_EQ(sideFiles(store), QStringList{"-wal"});
        } else {
            saveEntries(store);
            EXPECT_EQ(sideFiles(store), QStringList());
        }
        Error error;
        ASSERT_TRUE(PersistentStoreCoordinator::consolidateStoreFile(store, &error))
            << error.localizedDescription().toStdString();
        EXPECT_EQ(sideFiles(store), QStringList());
        // Copies the main file alone, so a commit still in the log would be missing from the count
        // below.
        ASSERT_TRUE(QFile::copy(store, folder + "/copy.sqlite"));
        EXPECT_EQ(entryCount(folder + "/copy.sqlite", zv::test::makeTestModel()), kCommits * 2);

        // The same through a migration, from a fresh crashed copy where there is one.
        if (c.crashed) {
            // The old file has to go first because the copy in saveEntries does not overwrite. The
            // live store gets a new name as well: saving into the first one again would make
            // twenty entries.
            MigrationManager::removeStoreFiles(store);
            saveEntries(folder + "/live2.sqlite", store);
        }
        auto v1 = zv::test::makeTestModel();
        auto v2 = zv::test::secondVersion();
        MigrationManager manager(v1, v2);
        const QString migrated = folder + "/store.Test_2.sqlite";
        ASSERT_TRUE(manager.migrateStore(store, kSQLiteStoreType, migrated,
                                         MappingModel::inferred(v1, v2), &error))
            << error.localizedDescription().toStdString();
        ASSERT_TRUE(
            MigrationManager::replaceStore(store, migrated, folder + "/backup.sqlite", &error))
            << error.localizedDescription().toStdString();
        EXPECT_EQ(sideFiles(store), QStringList());
        EXPECT_EQ(sideFiles(folder + "/backup.sqlite"), QStringList());
        // The store now has to open with the second model, while the backup still opens with the
        // first.
        EXPECT_EQ(entryCount(store, v2), kCommits * 2);
        EXPECT_EQ(entryCount(folder + "/backup.sqlite", v1), kCommits * 2);
    }
}

// Removing a store takes its log along: a new store at the same path starts empty and
// whole instead of replaying the old log. A store still open elsewhere is not replaced.
TEST(StoreFiles, RemovedOrOpenStoresLeaveNoStaleLog)
{
    zv::test::TestItem::registerClass();
    const QString folder = zv::test::makeScratchFolder("store-remove");
    const QString store = folder + "/store.sqlite";
    saveEntries(folder + "/live.sqlite", store);
    MigrationManager::removeStoreFiles(store);
    EXPECT_EQ(sideFiles(store), QStringList());
    EXPECT_FALSE(QFileInfo::exists(store));
    // This opens a new, empty store at the old path. Had the log been left behind, SQLite could
    // have found the earlier commits in it.
    EXPECT_EQ(entryCount(store, zv::test::makeTestModel()), 0);
    EXPECT_TRUE(PersistentStoreCoordinator::checkPersistentStore(store));

    // Fills the store that the count above created, so it holds ten entries again.
    saveEntries(store);
    // Kept open through both refusals below.
    auto open = PersistentStoreCoordinator::create(zv::test::makeTestModel());
    ASSERT_TRUE(open->addPersistentStore(kSQLiteStoreType, store));
    // A sound store to put in place, so that the only reason for a refusal is that the old one is
    // open.
    saveEntries(folder + "/other.sqlite");
    Error error;
    EXPECT_FALSE(PersistentStoreCoordinator::consolidateStoreFile(store, &error));
    EXPECT_FALSE(MigrationManager::replaceStore(store, folder + "/other.sqlite",
                                                folder + "/backup.sqlite", &error));
    // A refusal must come before any file is moved: no backup has appeared, and the replacement
    // still has its own name.
    EXPECT_FALSE(QFileInfo::exists(folder + "/backup.sqlite"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/other.sqlite"));
    // Once its last user closes it, the store folds in its log and still has all ten entries.
    open->removePersistentStore();
    EXPECT_EQ(sideFiles(store), QStringList());
    EXPECT_EQ(entryCount(store, zv::test::makeTestModel()), kCommits * 2);
}

TEST(Migration, CopiesObjectsAttributesArchivesAndRelationshipsIntoANewFile)
{
    zv::test::TestItem::registerClass();
    const QString folder = zv::test::makeScratchFolder("migration");
    const QString source = folder + "/store.sqlite";
    const QString migrated = folder + "/store.Test_2.sqlite";
    auto v1 = zv::test::makeTestModel();
    {
        // The scope closes the store before its bytes are read, so the main file is complete and
        // no longer changes by itself.
        auto coordinator = PersistentStoreCoordinator::create(v1);
        ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, source));
        ManagedObjectContext context(coordinator);
        auto crate = context.insertNewObjectForEntity("Crate");
        crate->setValue("c", "name");
        auto tag = context.insertNewObjectForEntity("Tag");
        // Both entries share one crate and one tag, so the migration has to carry over a to-one
        // and a to-many relationship without duplicating the target.
        for (qint64 id : {1, 2}) {
            auto entry = context.insertNewObjectForEntity("Entry");
            entry->setValue(id, "identifier");
            entry->setValue(true, "seen");
            // The archived item gets the entry's own identifier, so a mix-up between the two
            // entries would show.
            entry->setValue(archivableVariant(std::make_shared<zv::test::TestItem>(id, "i")),
                            "object");
            entry->setObject(crate, "crate");
            entry->addObject(tag, "tags");
        }
        ASSERT_TRUE(context.save());
    }
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Kept to prove that the migration only reads its source, byte for byte.
    const QByteArray before = file.readAll();
    file.close();

    auto v2 = zv::test::secondVersion();
    MigrationManager manager(v1, v2);
    Error error;
    ASSERT_TRUE(manager.migrateStore(source, kSQLiteStoreType, migrated,
                                     MappingModel::inferred(v1, v2), &error))
        << error.localizedDescription().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    auto coordinator = PersistentStoreCoordinator::create(v2);
    ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, migrated));
    ManagedObjectContext context(coordinator);
    FetchRequest request = FetchRequest::forEntity("Entry");
    // Sorted so that entries[0] is identifier 1 and entries[1] is identifier 2.
    request.sortDescriptors = {{"identifier", true}};
    const auto entries = context.executeFetchRequest(request);
    ASSERT_EQ(entries.size(), 2);
    auto crate = entries[0]->objectForKey("crate");
    ASSERT_TRUE(crate);
    EXPECT_EQ(crate->valueForKey("name").toString(), "c");
    // Two entries on the way back mean that both point to the same migrated crate. With a crate
    // copied for each entry, this would be 1.
    EXPECT_EQ(crate->objectsForKey("entries").size(), 2);
    // The same check for the tag, from the second entry to its tag and back to the entries that
    // carry it.
    EXPECT_EQ(entries[1]->objectsForKey("tags").value(0)->objectsForKey("entries").size(), 2);
    EXPECT_TRUE(entries[1]->valueForKey("seen").toBool());
    // No note was set on the source entries, so this value comes in with the migration.
    EXPECT_EQ(entries[1]->valueForKey("note").toString(), "none");
    EXPECT_EQ(archivableCast<zv::test::TestItem>(entries[1]->valueForKey("object"))->identifier(),
              2);
}

TEST(Migration, ReplaceStoreKeepsTheOldStoreAndFailsWithoutLosingIt)
{
    const QString folder = zv::test::makeScratchFolder("replace");
    // The file is flushed and closed when the lambda returns, before replaceStore touches it.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // A missing file gives a marker instead of empty bytes, so it cannot pass for an empty file.
    auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    const QString store = folder + "/s.db";
    write(store, "old");
    write(folder + "/s.v2.db", "new");
    // The migrated file is moved, not copied: its content takes the store's name, the old content
    // takes the backup's, and its own name is gone.
    ASSERT_TRUE(MigrationManager::replaceStore(store, folder + "/s.v2.db", folder + "/b.v2.db"));
    EXPECT_EQ(read(store), "new");
    EXPECT_EQ(read(folder + "/b.v2.db"), "old");
    EXPECT_FALSE(QFile::exists(folder + "/s.v2.db"));

    // No migrated file to move: the store stays, the backup name goes again.
    Error error;
    EXPECT_FALSE(
        MigrationManager::replaceStore(store, folder + "/gone.db", folder + "/b2.db", &error));
    EXPECT_FALSE(error.isNull());
    // "new" is what the first replacement put there, so the failed one has left the store's
    // content as it was.
    EXPECT_EQ(read(store), "new");
    EXPECT_FALSE(QFile::exists(folder + "/b2.db"));
}

} // namespace
