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

TEST(RepeatedFetchTest, AnswersAsTheFullFetchAndTellsWhichEntriesChanged)
{
    test::TestItem::registerClass();
    const QString path = test::makeScratchFolder("repeated-fetch") + "/test.sqlite";
    auto coordinator = PersistentStoreCoordinator::create(test::makeTestModel());
    ASSERT_TRUE(coordinator->addPersistentStore(kSQLiteStoreType, path));
    ManagedObjectContext context(coordinator);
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
    const auto elsewhere = [&](qint64 id) {
        const auto found = other.executeFetchRequest(
            FetchRequest::forEntity("Entry", Predicate::compare("identifier", Op::Equal, id)));
        EXPECT_EQ(found.size(), 1);
        return found.value(0);
    };

    FetchRequest sorted
        = FetchRequest::forEntity("Entry", Predicate::compare("seen", Op::Equal, false));
    sorted.sortDescriptors = {{QStringLiteral("identifier"), false}};
    FetchRequest limited
        = FetchRequest::forEntity("Entry", Predicate::compare("seen", Op::Equal, false));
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
             elsewhere(2)->setValue(2.5, "score");
             ASSERT_TRUE(other.save());
         },
         {2}},
        {"left the answer elsewhere",
         [&] {
             elsewhere(3)->setValue(true, "seen");
             ASSERT_TRUE(other.save());
         },
         {}},
        {"edited here", [&] { entries[3]->setValue(4.5, "score"); }, {4}},
        {"saved here", [&] { ASSERT_TRUE(context.save()); }, {4}},
        {"inserted here", [&] { add(context, 6); }, {6}},
        {"deleted here", [&] { context.deleteObject(entries[0]); }, {6}},
        {"all saved", [&] { ASSERT_TRUE(context.save()); }, {6}},
    };
    QList<ManagedObjectPtr> answers[2];
    std::vector<qint64> versions[2];
    for (const auto &step : steps) {
        step.apply();
        for (int r = 0; r < 2; ++r) {
            std::map<const ManagedObject *, qint64> before;
            for (qsizetype i = 0; i < answers[r].size(); ++i)
                before[answers[r][i].get()] = versions[r][size_t(i)];
            Error error;
            ASSERT_TRUE(
                context.executeRepeatedFetchRequest(requests[r], answers[r], versions[r], &error))
                << step.change;
            EXPECT_EQ(answers[r], context.executeFetchRequest(requests[r])) << step.change;
            ASSERT_EQ(versions[r].size(), size_t(answers[r].size()));
            if (r != 0)
                continue;
            std::set<qint64> changed;
            for (qsizetype i = 0; i < answers[r].size(); ++i) {
                const auto found = before.find(answers[r][i].get());
                if (versions[r][size_t(i)] < 0 || found == before.end()
                    || found->second != versions[r][size_t(i)])
                    changed.insert(answers[r][i]->valueForKey("identifier").toLongLong());
            }
            EXPECT_EQ(changed, step.changed) << step.change;
        }
    }
    // A value saved elsewhere is what the repeated fetch's object holds.
    EXPECT_EQ(entries[1]->valueForKey("score").toDouble(), 2.5);
}

} // namespace
