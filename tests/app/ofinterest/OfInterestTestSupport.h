#pragma once

// A fresh application store per test and small helpers to fill and read it.
#include "ZVExtensions.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVStoreStack.h"
#include "ZVTrack.h"

#include "support/TestSupport.h"

#include "foundation/Archivable.h"
#include "foundation/MainThread.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <memory>

namespace ofinterest_test {

using zv::ManagedObjectPtr;

// The store file of the test binary's application-support folder, removed before and after.
class StoreFixture
{
public:
    StoreFixture()
    {
        removeFiles();
        stack = std::make_unique<ZVStoreStack>();
        stack->setSavesAfterEachChange(false);
        stack->setFatalErrorHandler([](const zv::Error &e) {
            ADD_FAILURE() << "store failed: " << e.localizedDescription().toStdString();
        });
        EXPECT_TRUE(stack->managedObjectContext());
    }
    ~StoreFixture()
    {
        // Merges still queued for the main thread reach the stack before it goes.
        zv::processPendingMainThreadCalls();
        stack.reset();
        removeFiles();
    }

    zv::ManagedObjectContext &main() { return *stack->managedObjectContext(); }
    QString path() { return stack->storePath(); }

    ManagedObjectPtr addEntry(const QString &entity, qint64 identifier, qint64 type = 1,
                              bool ignore = false, const QVariant &user = {})
    {
        auto entry = main().insertNewObjectForEntity(entity);
        entry->setValue(identifier, "identifier");
        entry->setValue(QStringLiteral("%1 %2").arg(entity).arg(identifier), "name");
        entry->setValue(type, "type");
        entry->setValue(ignore, "ignore");
        if (user.isValid())
            entry->setValue(user, "user");
        return entry;
    }
    bool save() { return main().save(); }

    // What a new context reads from the file: the identifiers of an entity's rows.
    QSet<qint64> storedIdentifiers(const QString &entity)
    {
        zv::ManagedObjectContext fresh(stack->persistentStoreCoordinator());
        QSet<qint64> ids;
        for (const auto &o : ZVExtensions::fetchAllForEntity(fresh, entity))
            ids.insert(o->valueForKey("identifier").toLongLong());
        return ids;
    }

    std::unique_ptr<ZVStoreStack> stack;

private:
    static void removeFiles()
    {
        QDir folder(QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Zarvel"));
        for (const QString &name : folder.entryList(QDir::Files))
            QFile::remove(folder.filePath(name));
    }
};

// The identifiers of the objects a record links to (a to-one or a to-many).
inline QSet<qint64> linkedIdentifiers(const ManagedObjectPtr &record, const QString &key)
{
    QSet<qint64> ids;
    if (!record)
        return ids;
    QList<ManagedObjectPtr> linked;
    if (record->valueForKey(key).metaType() == QMetaType::fromType<QVariantList>())
        linked = record->objectsForKey(key);
    else if (auto o = record->objectForKey(key))
        linked.append(o);
    for (const auto &o : linked)
        ids.insert(o->valueForKey("identifier").toLongLong());
    return ids;
}

template<class T>
std::shared_ptr<T> storeObject(qint64 identifier, const QString &name = {})
{
    auto object = std::make_shared<T>();
    object->setIdentifier(identifier);
    object->setName(name.isEmpty() ? QStringLiteral("#%1").arg(identifier) : name);
    return object;
}

inline ZVPerformerPtr performer(qint64 identifier, const QString &role = QStringLiteral("Artist"))
{
    auto p = storeObject<ZVPerformer>(identifier);
    p->setRef(role);
    return p;
}

// A release with a label, a genre and performers (identifiers; 0 for none).
inline ZVReleasePtr release(qint64 identifier, qint64 label, qint64 genre,
                            const QList<ZVPerformerPtr> &performers)
{
    auto r = storeObject<ZVRelease>(identifier);
    if (label)
        r->setLabel(storeObject<ZVLabel>(label));
    if (genre)
        r->setGenre(storeObject<ZVGenre>(genre));
    r->setPerformers(performers);
    return r;
}

} // namespace ofinterest_test
