#include "TestStoreModel.h"
#include "support/TestSupport.h"

#include "objectstore/ManagedObjectContext.h"
#include "objectstore/MigrationManager.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zv;

namespace {

TEST(Migration, CopiesObjectsAttributesArchivesAndRelationshipsIntoANewFile)
{
    zv::test::TestItem::registerClass();
    const QString folder = zv::test::makeScratchFolder("migration");
    const QString source = folder + "/store.sqlite";
    const QString migrated = folder + "/store.Test_2.sqlite";
    auto v1 = zv::test::makeTestModel();
    {
        auto coordinator = PersistentStoreCoordinator::create(v1);
        ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, source));
        ManagedObjectContext context(coordinator);
        auto crate = context.insertNewObjectForEntity("Crate");
        crate->setValue("c", "name");
        auto tag = context.insertNewObjectForEntity("Tag");
        for (qint64 id : {1, 2}) {
            auto entry = context.insertNewObjectForEntity("Entry");
            entry->setValue(id, "identifier");
            entry->setValue(true, "seen");
            entry->setValue(archivableVariant(std::make_shared<zv::test::TestItem>(id, "i")),
                            "object");
            entry->setObject(crate, "crate");
            entry->addObject(tag, "tags");
        }
        ASSERT_TRUE(context.save());
    }
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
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
    request.sortDescriptors = {{"identifier", true}};
    const auto entries = context.executeFetchRequest(request);
    ASSERT_EQ(entries.size(), 2);
    auto crate = entries[0]->objectForKey("crate");
    ASSERT_TRUE(crate);
    EXPECT_EQ(crate->valueForKey("name").toString(), "c");
    EXPECT_EQ(crate->objectsForKey("entries").size(), 2);
    EXPECT_EQ(entries[1]->objectsForKey("tags").value(0)->objectsForKey("entries").size(), 2);
    EXPECT_TRUE(entries[1]->valueForKey("seen").toBool());
    EXPECT_EQ(entries[1]->valueForKey("note").toString(), "none");
    EXPECT_EQ(archivableCast<zv::test::TestItem>(entries[1]->valueForKey("object"))->identifier(),
              2);
}

TEST(Migration, ReplaceStoreKeepsTheOldStoreAndFailsWithoutLosingIt)
{
    const QString folder = zv::test::makeScratchFolder("replace");
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    const QString store = folder + "/s.db";
    write(store, "old");
    write(folder + "/s.v2.db", "new");
    ASSERT_TRUE(MigrationManager::replaceStore(store, folder + "/s.v2.db", folder + "/b.v2.db"));
    EXPECT_EQ(read(store), "new");
    EXPECT_EQ(read(folder + "/b.v2.db"), "old");
    EXPECT_FALSE(QFile::exists(folder + "/s.v2.db"));

    // No migrated file to move: the store stays, the backup name goes again.
    Error error;
    EXPECT_FALSE(
        MigrationManager::replaceStore(store, folder + "/gone.db", folder + "/b2.db", &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(read(store), "new");
    EXPECT_FALSE(QFile::exists(folder + "/b2.db"));
}

} // namespace
