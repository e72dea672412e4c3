// A fetch repeated per batch: the same answers as the full fetch, and versions that tell the
// caller which entries changed since its previous answer.
#include "TestStoreModel.h"
#include "support/TestSupport.h"

#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace zv;
using Op = Predicate::Operator;

namespace {

// One table of steps runs in order against a single store, and both requests are fetched again
// after each step into the answer they filled the step before. Each step builds on the earlier
// ones, so moving or adding one can shift the expected sets of those after it. After the last step
// the sorted request answers 6, 5, 4: entry 1 was deleted, and 2 and 3 were marked seen.
TEST(RepeatedFetchTest, AnswersAsTheFullFetchAndTellsWhichEntriesChanged)
{
    test::TestItem::registerClass();
    const QString path = test::makeScratchFolder("repeated-fetch") + "/test.sqlite";
    auto coordinator = PersistentStoreCoordinator::create(test::makeTestModel());
    ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, path));
    ManagedObjectContext context(coordinator);
    // Shares the coordinator with context, so its saves reach the same store but do not come from
    // the context that repeats the fetch. A save through a separate coordinator is a step of its
    // own further down.
    ManagedObjectContext other(coordinator);
    const auto add = [](ManagedObjectContext &ctx, qint64 identifier) {
        auto entry = ctx.insertNewObjectForEntity("Entry");
        entry->setValue(identifier, "identifier");
        return entry;
    };
    QList<ManagedObjectPtr> entries;
    for (qint64 id = 1; id <= 5; ++id)
        entries.append(add(context, id));
    ASSERT_TRUE(context.save());
    // Uses EXPECT because ASSERT returns without a value, which a lambda that returns an object
    // does not allow.
    const auto elsewhere = [&](qint64 id) {
        const auto found = other.executeFetchRequest(
            FetchRequest::forEntity("Entry", Predicate::compare("identifier", Op::Equal, id)));
        EXPECT_EQ(found.size(), 1);
        return found.value(0);
    };

    FetchRequest sorted
        = FetchRequest::forEntity("Entry", Predicate::compare("seen", Op::Equal, false));
    // Descending by identifier, so the first answer is 5, 4, 3, 2, 1.
    sorted.sortDescriptors = {{QStringLiteral("identifier"), false}};
    FetchRequest limited
        = FetchRequest::forEntity("Entry", Predicate::compare("seen", Op::Equal, false));
    // No sort order is given here; this request is compared with the full fetch but not with the
    // expected sets of the steps.
    limited.fetchLimit = 3;
    const FetchRequest requests[] = {sorted, limited};

    const struct
    {
        const char *change;
        std::function<void()> apply;
        std::set<qint64> changed; // identifiers whose version changed or is -1 (in `sorted`)
    } steps[] = {
        {"first fetch", [] {}, {1, 2, 3, 4, 5}},
        {"nothing", [] {}, {}},
        {"saved elsewhere",
         [&] {
             // The score is in neither the predicate nor the sort, so entry 2 keeps its place and
             // its version alone tells of the change.
             elsewhere(2)->setValue(2.5, "score");
             ASSERT_TRUE(other.save());
         },
         {2}},
        {"left the answer elsewhere",
         [&] {
             // Entry 3 stops matching the predicate and drops out. The changed set is built from
             // entries still in the answer, so a departure leaves it empty.
             elsewhere(3)->setValue(true, "seen");
             ASSERT_TRUE(other.save());
         },
         {}},
        {"edited here", [&] { entries[3]->setValue(4.5, "score"); }, {4}},
        {"saved here", [&] { ASSERT_TRUE(context.save()); }, {4}},
        {"inserted here", [&] { add(context, 6); }, {6}},
        {"deleted here", [&] { context.deleteObject(entries[0]); }, {6}},
        {"all saved", [&] { ASSERT_TRUE(context.save()); }, {6}},
        // An unsaved link changes no attribute a fetch could select or sort by: the answer
        // stays the one read from the versions.
        {"linked here, unsaved",
         [&] {
             auto tag = context.insertNewObjectForEntity("Tag");
             tag->setValue(QStringLiteral("disco"), "name");
             entries[4]->addObject(tag, "tags");
         },
         {}},
        // A link stored in another table raises the entry's version only.
        {"linked here",
         [&] {
             // The save below also stores the disco link left pending by an earlier step. Both
             // links belong to entry 5, hence one changed identifier.
             auto tag = context.insertNewObjectForEntity("Tag");
             tag->setValue(QStringLiteral("house"), "name");
             entries[4]->addObject(tag, "tags");
             ASSERT_TRUE(context.save());
         },
         {5}},
        {"nothing after the link", [] {}, {}},
        {"saved through another connection",
         [&] {
             auto second = PersistentStoreCoordinator::create(test::makeTestModel());
             ASSERT_TRUE(second->addPersistentStore(kSQLiteStoreType, path));
             ManagedObjectContext outside(second);
             const auto found = outside.executeFetchRequest(
                 FetchRequest::forEntity("Entry", Predicate::compare("identifier", Op::Equal, 2)));
             ASSERT_EQ(found.size(), 1);
             found.first()->setValue(true, "seen");
             ASSERT_TRUE(outside.save());
         },
         {}},
        {"linked elsewhere",
         [&] {
             auto tag = other.insertNewObjectForEntity("Tag");
             tag->setValue(QStringLiteral("techno"), "name");
             elsewhere(6)->addObject(tag, "tags");
             ASSERT_TRUE(other.save());
         },
         {6}},
    };
    RepeatedFetchAnswer answers[2];
    for (const auto &step : steps) {
        step.apply();
        for (int r = 0; r < 2; ++r) {
            // Must be filled before the fetch: objects and versions are references into the
            // answer, so afterwards they show the new one. The keys are object addresses, which
            // relies on the context handing back the same object for the same entry; a new object
            // would count as changed.
            std::map<const ManagedObject *, qint64> before;
            const QList<ManagedObjectPtr> &objects = answers[r].objects;
            const std::vector<qint64> &versions = answers[r].versions;
            for (qsizetype i = 0; i < objects.size(); ++i)
                before[objects[i].get()] = versions[size_t(i)];
            Error error;
            ASSERT_TRUE(context.executeRepeatedFetchRequest(requests[r], answers[r], &error))
                << step.change;
            EXPECT_EQ(objects, context.executeFetchRequest(requests[r])) << step.change;
            // The loops index versions by an object's position, so a difference in length ends the
            // test here.
            ASSERT_EQ(versions.size(), size_t(objects.size()));
            if (r != 0)
                continue;
            std::set<qint64> changed;
            for (qsizetype i = 0; i < objects.size(); ++i) {
                const auto found = before.find(objects[i].get());
                // A negative version counts as changed even if it was negative before. That is why
                // entry 6, inserted but not yet saved, is expected again in the step that deletes
                // entry 1, and once more when the save gives it a stored version.
                if (versions[size_t(i)] < 0 || found == before.end()
                    || found->second != versions[size_t(i)])
                    changed.insert(objects[i]->valueForKey("identifier").toLongLong());
            }
            EXPECT_EQ(changed, step.changed) << step.change;
        }
    }
    // A value saved elsewhere is what the repeated fetch's object holds.
    EXPECT_EQ(entries[1]->valueForKey("score").toDouble(), 2.5);
}

} // namespace
