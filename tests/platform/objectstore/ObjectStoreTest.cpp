/*
 * Drives an object store end to end: objects are inserted or edited in a context, saved through a
 * coordinator into an SQLite file, then fetched, counted or followed along relationships. Tests
 * that care what reached the file read it back through a second context, which starts without the
 * first one's objects and so cannot answer from them. Others stay in one context to check what it
 * answers while its edits are still unsaved. The tests of merging, conflicts and versions run two
 * contexts against the same rows, and there the order of reading, editing and saving decides the
 * result. One test uses a bare SQLite connection without the fixture.
 */
#include "StoreFixture.h"
#include "TestStoreModel.h"
#include "support/TestSupport.h"

#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "objectstore/ArchivedValue.h"
#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>
#include <vector>

using namespace zv;
using zv::test::TestItem;
using Op = Predicate::Operator;

namespace {

// Adds shorthands for the Entry entity to the base fixture, from which the tests take `model`,
// `coordinator`, `context` and `path`.
class ObjectStoreTest : public zv::test::StoreFixture
{
protected:
    // Inserts into the context passed in, not necessarily the fixture's, and leaves saving to the
    // caller. Without a `user` argument the attribute is set to an invalid QVariant, which is how
    // these tests make an entry with a null user.
    ManagedObjectPtr addEntry(ManagedObjectContext &ctx, qint64 identifier,
                              const QVariant &user = {}, bool seen = false)
    {
        auto entry = ctx.insertNewObjectForEntity("Entry");
        entry->setValue(identifier, "identifier");
        entry->setValue(user, "user");
        entry->setValue(seen, "seen");
        return entry;
    }

    // Keeps the order of the list given, so comparing the result with a literal list checks the
    // order of a fetch as well as its members. A null identifier would come out as 0.
    QList<qint64> identifiers(const QList<ManagedObjectPtr> &objects)
    {
        QList<qint64> ids;
        for (const auto &o : objects)
            ids.append(o->valueForKey("identifier").toLongLong());
        return ids;
    }

    // Binds the identifier after copying `more`, so it wins over an IDENTIFIER already in there.
    // The result is dereferenced at once: the variables must fit the template, and tests that
    // expect a refusal call the model directly.
    FetchRequest entryTemplate(qint64 identifier, const QVariantMap &more = {})
    {
        QVariantMap variables = more;
        variables.insert("IDENTIFIER", identifier);
        return *model->fetchRequestFromTemplate("entryForIdentifier", variables);
    }
};

// Saves entries 1 to 3, then deletes 2, adds 4 and 5 and marks 3 as seen without saving. Fetches
// and counts must combine the stored rows with these pending changes, and give the same answers
// once they are saved.
TEST_F(ObjectStoreTest, FetchAndCountSeeUnsavedInsertsEditsAndDeletes)
{
    for (qint64 id : {1, 2, 3})
        addEntry(*context, id);
    ASSERT_TRUE(context->save());

    auto saved = context->executeFetchRequest(
        FetchRequest::forEntity("Entry", Predicate::compare("identifier", Op::Equal, 2)));
    ASSERT_EQ(saved.size(), 1);
    // From here to the next save the file still holds 1, 2 and 3, all unseen, while the context
    // holds 1 and 4 unseen and 3 and 5 seen.
    context->deleteObject(saved.first());
    addEntry(*context, 4);
    addEntry(*context, 5, {}, true);
    auto third = context->executeFetchRequest(entryTemplate(3)).value(0);
    ASSERT_TRUE(third);
    third->setValue(true, "seen");

    const FetchRequest unseen = *model->fetchRequestFromTemplate("unseenEntries", {});
    // Entry 3 matches in the file but not after its edit, 2 is deleted, and 5 was added as seen.
    // That leaves 1 from the file and 4 from memory.
    EXPECT_EQ(identifiers(context->executeFetchRequest(unseen)), (QList<qint64>{1, 4}));
    EXPECT_EQ(context->countForFetchRequest(unseen), 2);
    // Three stored rows, less the deleted one, plus two inserts make 4.
    EXPECT_EQ(context->countForFetchRequest(FetchRequest::forEntity("Entry")), 4);

    struct Case
    {
        qint64 identifier;
        // 2 was deleted and 6 never existed, so both expect 0. 3 still counts because its edit
        // touched `seen`, which this template does not test.
        qint64 expected;
    } cases[] = {{1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 0}};
    for (const Case &c : cases) {
        // The count and the fetch are asked separately because both have to allow for the pending
        // objects, and a mistake in one need not show in the other.
        EXPECT_EQ(context->countForFetchRequest(entryTemplate(c.identifier)), c.expected)
            << c.identifier;
        EXPECT_EQ(context->executeFetchRequest(entryTemplate(c.identifier)).size(), c.expected)
            << c.identifier;
    }

    // Without the pending changes: the stored rows as they are, the deleted one too, the
    // unsaved ones not, the edited one by its stored values.
    FetchRequest storedOnly = unseen;
    storedOnly.includesPendingChanges = false;
    EXPECT_EQ(identifiers(context->executeFetchRequest(storedOnly)), (QList<qint64>{1, 2, 3}));

    // Sorted, limited, with the unsaved objects in their places.
    FetchRequest sorted = FetchRequest::forEntity("Entry");
    // The flag in a sort descriptor means ascending. False sorts before true, so the unseen
    // entries come first, and within each group the identifiers fall: 4, 1, then 5, 3.
    sorted.sortDescriptors = {{"seen", true}, {"identifier", false}};
    EXPECT_EQ(identifiers(context->executeFetchRequest(sorted)), (QList<qint64>{4, 1, 5, 3}));
    // The limit has to apply to the merged and sorted result: the first three of 4, 1, 5, 3, with
    // the unsaved 4 and 5 taking up places.
    sorted.fetchLimit = 3;
    EXPECT_EQ(identifiers(context->executeFetchRequest(sorted)), (QList<qint64>{4, 1, 5}));

    ASSERT_TRUE(context->save());
    // With nothing pending in this context the same request is answered from stored rows, so the
    // order and limit worked out with unsaved objects must match those worked out without them.
    ManagedObjectContext fresh(coordinator);
    EXPECT_EQ(identifiers(fresh.executeFetchRequest(sorted)), (QList<qint64>{4, 1, 5}));
    EXPECT_EQ(fresh.countForFetchRequest(unseen), 2);
}

// Three entries share identifier 7 and differ in user: alice, bob and none. The counts show how
// the template treats its USER variable.
TEST_F(ObjectStoreTest, UserVariableMatchesEveryAccountWithStarAndEntriesWithoutAccount)
{
    addEntry(*context, 7, "alice");
    addEntry(*context, 7, "bob");
    addEntry(*context, 7);
    ASSERT_TRUE(context->save());
    ManagedObjectContext fresh(coordinator);
    struct Case
    {
        QVariantMap variables;
        // No USER and a star both match all three. "alice" matches her own entry and the one
        // without a user, hence 2, and "carol" matches just the one without a user, hence 1.
        qint64 expected;
    } cases[] = {{{}, 3}, {{{"USER", "*"}}, 3}, {{{"USER", "alice"}}, 2}, {{{"USER", "carol"}}, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(fresh.countForFetchRequest(entryTemplate(7, c.variables)), c.expected)
            << c.variables.value("USER").toString().toStdString();
    Error error;
    // A template can also need a variable that has no fallback: without it no request is made and
    // the error is filled in, unlike the missing USER above.
    EXPECT_FALSE(model->fetchRequestFromTemplate("crateForName", {}, &error));
    EXPECT_FALSE(error.isNull());
}

// The same predicate gives the same answer in SQL and in memory, nulls included.
TEST_F(ObjectStoreTest, PredicatesAgreeInSqlAndInMemory)
{
    // Chosen where two ways of comparing text can part: null, a letter outside ASCII, and an
    // upper-case B, which sorts before "a" by code unit but after it when case is ignored.
    const QVariant users[] = {QVariant(), QStringLiteral("a"), QStringLiteral("b"),
                              QStringLiteral("\u00e9"), QStringLiteral("B")};
    // The null score matters most: in plain SQL a comparison with NULL is neither true nor false,
    // and negating it does not make it true, whereas a simple evaluation in memory would turn
    // false into true.
    const QVariant scores[] = {QVariant(), 1.5, -2.0, 3.0, 0.0};
    for (int i = 0; i < 5; ++i) {
        auto entry = addEntry(*context, i, users[i], i % 2 == 0);
        entry->setValue(scores[i], "score");
    }
    ASSERT_TRUE(context->save());
    // Covers equality with null, inequality and ordering on a column with nulls, negation,
    // nesting, an integer attribute compared with 1.5 (which matches 2, 3 and 4), and two
    // constants with no column at all. The expected rows are not spelled out: what is required is
    // that both ways agree.
    const QList<Predicate> predicates = {
        Predicate::compare("user", Op::Equal, QVariant()),
        Predicate::compare("user", Op::NotEqual, "a"),
        Predicate::compare("user", Op::Greater, "a"),
        Predicate::notPredicate(Predicate::compare("score", Op::Less, 1)),
        Predicate::compare("score", Op::GreaterOrEqual, 0),
        Predicate::compare("seen", Op::Equal, true),
        Predicate::orPredicate(
            {Predicate::compare("identifier", Op::LessOrEqual, 1),
             Predicate::notPredicate(Predicate::compare("user", Op::Equal, "b"))}),
        Predicate::andPredicate({Predicate::compare("score", Op::NotEqual, QVariant()),
                                 Predicate::compare("identifier", Op::Greater, 1.5)}),
        Predicate::comparison(Expression::constant("x"), Op::Equal, Expression::constant("x")),
    };
    ManagedObjectContext fresh(coordinator);
    // Fetched without a predicate, so these five objects are the full set over which each
    // predicate is evaluated in memory.
    const auto all = fresh.executeFetchRequest(FetchRequest::forEntity("Entry"));
    ASSERT_EQ(all.size(), 5);
    const EntityDescription &entity = *model->entity("Entry");
    for (const Predicate &predicate : predicates) {
        QList<qint64> inMemory;
        for (const auto &object : all)
            if (predicate.evaluate(entity,
                                   [&](const QString &k) { return object->storedValueForKey(k); }))
                inMemory.append(object->valueForKey("identifier").toLongLong());
        // The lists are compared in order too, so a fetch with a predicate must return its rows in
        // the same sequence as the unfiltered fetch, though neither asks for sorting.
        EXPECT_EQ(
            identifiers(fresh.executeFetchRequest(FetchRequest::forEntity("Entry", predicate))),
            inMemory)
            << predicate.description().toStdString();
    }
    // Values are bound, never spliced into SQL.
    const QString hostile = QStringLiteral("x' OR 1=1 --");
    // No entry has this text as its user, so the count is 0. Taken as part of the statement, the
    // OR would have matched all five rows.
    EXPECT_EQ(fresh.countForFetchRequest(
                  FetchRequest::forEntity("Entry", Predicate::compare("user", Op::Equal, hostile))),
              0);
    Error error;
    // An attribute the entity lacks makes the count fail with -1, which keeps a failure apart from
    // a valid count of 0.
    EXPECT_EQ(
        fresh.countForFetchRequest(
            FetchRequest::forEntity("Entry", Predicate::compare("nope", Op::Equal, 1)), &error),
        -1);
    EXPECT_FALSE(error.isNull());
}

// Checks that a context hands out one object per row, before and after saving, and that values of
// each kind used here survive the trip through the file unchanged.
TEST_F(ObjectStoreTest, KeepsOneObjectPerRowAndRoundTripsEveryType)
{
    auto crate = context->insertNewObjectForEntity("Crate");
    // A leap day with a fraction of a second: storing whole seconds would lose the 250 ms and fail
    // the comparison below.
    const QDateTime created
        = QDateTime(QDate(2024, 2, 29), QTime(12, 30, 15, 250), QTimeZone::utc());
    crate->setValue("Crate \u2603", "name");
    crate->setValue(created, "created");
    // This is 2^53 + 1, the first positive integer a double cannot hold. Passing through a double
    // anywhere would turn it into 9007199254740992.
    auto entry = addEntry(*context, 9007199254740993LL, "u");
    // 0.1 has no exact binary form and is later compared for exact equality, so the very same
    // double has to come back.
    entry->setValue(0.1, "score");
    entry->setValue(archivableVariant(std::make_shared<TestItem>(42, "Track")), "object");
    entry->setObject(crate, "crate");
    // Only the entry's side was set. The crate's `entries` must already show the link, before any
    // save.
    EXPECT_EQ(crate->objectsForKey("entries").size(), 1);
    ASSERT_TRUE(context->save());

    auto again = context->executeFetchRequest(FetchRequest::forEntity("Entry")).value(0);
    // Compares pointers: the fetch must return the object inserted above, not a second one for the
    // same row.
    EXPECT_EQ(again, entry);
    EXPECT_EQ(again->objectForKey("crate"), crate);

    ManagedObjectContext fresh(coordinator);
    auto read = fresh.executeFetchRequest(FetchRequest::forEntity("Entry")).value(0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->valueForKey("identifier").toLongLong(), 9007199254740993LL);
    EXPECT_EQ(read->valueForKey("score").toDouble(), 0.1);
    // SQLite has no boolean storage class, so the type has to be restored from the attribute's
    // definition instead of from the stored value.
    EXPECT_EQ(read->valueForKey("seen").metaType().id(), QMetaType::Bool);
    auto readCrate = read->objectForKey("crate");
    ASSERT_TRUE(readCrate);
    EXPECT_EQ(readCrate->valueForKey("name").toString(), QStringLiteral("Crate \u2603"));
    EXPECT_EQ(readCrate->valueForKey("created").toDateTime(), created);
    EXPECT_FALSE(readCrate->valueForKey("isDefault").toBool());
    // Following the link there and back must end at the same object, so the identity rule also
    // holds for objects reached through relationships.
    EXPECT_EQ(readCrate->objectsForKey("entries").value(0), read);

    // The archive is decoded on first use, which works off the main thread.
    std::shared_ptr<TestItem> item;
    // The thread opens its own coordinator on the file and so shares neither contexts nor
    // connection with the test thread. A failing ASSERT here leaves just the lambda, which is why
    // `item` is checked again after the join. The join also makes `item` ready to read without
    // further locking.
    std::thread([&] {
        auto c = PersistentStoreCoordinator::create(model);
        ASSERT_TRUE(c->addPersistentStore(kSQLiteStoreType, path));
        ManagedObjectContext background(c);
        auto e = background.executeFetchRequest(FetchRequest::forEntity("Entry")).value(0);
        item = archivableCast<TestItem>(e->valueForKey("object"));
    }).join();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->identifier(), 42);
    EXPECT_EQ(item->name(), "Track");
}

// Edits are measured against the values as last read or saved, however often they are set:
// an object set back to them holds no change, whether it was fetched or saved here, and a
// save makes the saved values the new measure.
TEST_F(ObjectStoreTest, ChangesAreMeasuredAgainstTheValuesLastReadOrSaved)
{
    auto saved = addEntry(*context, 1, "alice");
    ASSERT_TRUE(context->save());
    // The second object stands for the same row in another context. Its edits are all set back and
    // never saved, so they do not disturb the first one.
    ManagedObjectContext other(coordinator);
    auto fetched = other.executeFetchRequest(entryTemplate(1)).value(0);
    ASSERT_TRUE(fetched);
    for (const ManagedObjectPtr &entry : {saved, fetched}) {
        SCOPED_TRACE(entry == saved ? "saved here" : "fetched");
        EXPECT_FALSE(entry->hasChanges());
        entry->setValue("bob", "user");
        entry->setValue(0.5, "score");
        entry->setValue("carol", "user");
        // `user` was set twice but is listed once.
        EXPECT_EQ(entry->changedKeys(), (QStringList{"user", "score"}));
        // Returning to "alice" clears the change although the value just before was "carol": the
        // comparison is with the value read or saved, not with the previous one. `score` started
        // as null, so an invalid QVariant restores it.
        entry->setValue("alice", "user");
        entry->setValue(QVariant(), "score");
        EXPECT_FALSE(entry->isUpdated());
        EXPECT_TRUE(entry->changedKeys().isEmpty());
        EXPECT_EQ(entry->valueForKey("user").toString(), "alice");
    }
    saved->setValue("dave", "user");
    ASSERT_TRUE(context->save());
    EXPECT_FALSE(saved->hasChanges());
    // After saving "dave", the original "alice" counts as a change, and going back to "dave"
    // undoes it.
    saved->setValue("alice", "user");
    EXPECT_EQ(saved->changedKeys(), QStringList{"user"});
    saved->setValue("dave", "user");
    EXPECT_FALSE(saved->isUpdated());
}

// A fetch hands back the objects it holds; rows another context saved since are read again
// (unless edited here), and a to-many read later still finds every member.
TEST_F(ObjectStoreTest, RefetchRereadsOnlyRowsSavedElsewhere)
{
    auto crate = context->insertNewObjectForEntity("Crate");
    for (qint64 id : {1, 2, 3})
        addEntry(*context, id, "a")->setObject(crate, "crate");
    ASSERT_TRUE(context->save());

    ManagedObjectContext reader(coordinator);
    const auto first = reader.executeFetchRequest(FetchRequest::forEntity("Entry"));
    ASSERT_EQ(first.size(), 3);
    // Edited before the other context saves, so entry 3 ends up changed on both sides while entry
    // 2 is changed only elsewhere.
    first[2]->setValue("edited here", "user");

    for (const auto &entry : context->executeFetchRequest(FetchRequest::forEntity("Entry")))
        if (entry->valueForKey("identifier").toLongLong() >= 2)
            entry->setValue("saved elsewhere", "user");
    ASSERT_TRUE(context->save());

    const auto again = reader.executeFetchRequest(FetchRequest::forEntity("Entry"));
    // The lists hold pointers, so this requires the same three objects in the same order. New
    // values must appear inside the existing objects.
    ASSERT_EQ(again, first);
    // Entry 1 was not touched, entry 2 takes the value saved elsewhere, and entry 3 keeps its own
    // unsaved edit even though its row also changed.
    EXPECT_EQ(again[0]->valueForKey("user").toString(), "a");
    EXPECT_EQ(again[1]->valueForKey("user").toString(), "saved elsewhere");
    EXPECT_EQ(again[2]->valueForKey("user").toString(), "edited here");
    // The reader has not fetched the crate before. Its members are looked up after the refetch and
    // must still include the entry edited here.
    const auto readCrate = reader.executeFetchRequest(FetchRequest::forEntity("Crate")).value(0);
    ASSERT_TRUE(readCrate);
    EXPECT_EQ(identifiers(readCrate->objectsForKey("entries")), (QList<qint64>{1, 2, 3}));
}

// Fetches keep their prepared statements per shape: answers stay exact across more shapes than
// are kept, across other statements filling the connection's cache, and across saves.
TEST_F(ObjectStoreTest, RepeatedFetchShapesStayExactAcrossManyStatementsAndSaves)
{
    // Only entry 2 gets a user, so asking for it with another user's name must find nothing.
    for (qint64 id : {1, 2, 3})
        addEntry(*context, id, id == 2 ? QVariant("alice") : QVariant());
    ASSERT_TRUE(context->save());
    auto users = [&](ManagedObjectContext &ctx, const FetchRequest &request) {
        QStringList found;
        for (const auto &object : ctx.executeFetchRequest(request))
            found.append(object->valueForKey("user").toString());
        return found;
    };
    // The two requests differ in the value of USER alone. If a kept statement held on to its
    // earlier binding, "bob" would wrongly find alice's entry.
    EXPECT_EQ(users(*context, entryTemplate(2, {{"USER", "alice"}})), QStringList{"alice"});
    EXPECT_TRUE(users(*context, entryTemplate(2, {{"USER", "bob"}})).isEmpty());

    // More limits (each its own shape) than plans are kept, and more distinct counts than
    // statements are cached by text.
    FetchRequest all = FetchRequest::forEntity("Entry");
    all.sortDescriptors = {{"identifier", false}};
    QList<Predicate> alternatives;
    // Each pass uses a new limit and adds one more alternative to the OR, so neither request
    // repeats an earlier one. With three entries the answers level off: n = 2 gives {3, 2} and a
    // count of 2, and from n = 3 on they stay at {3, 2, 1} and 3.
    for (int n = 1; n <= 300; ++n) {
        all.fetchLimit = n;
        ASSERT_EQ(identifiers(context->executeFetchRequest(all)),
                  (QList<qint64>{3, 2, 1}.mid(0, std::min(n, 3))))
            << n;
        alternatives.append(Predicate::compare("identifier", Op::Equal, n));
        ASSERT_EQ(context->countForFetchRequest(
                      FetchRequest::forEntity("Entry", Predicate::orPredicate(alternatives))),
                  std::min(n, 3))
            << n;
    }

    // Returns to the template used before the loop, after 300 rounds of other requests.
    auto entry = context->executeFetchRequest(entryTemplate(2)).value(0);
    ASSERT_TRUE(entry);
    entry->setValue("bob", "user");
    ASSERT_TRUE(context->save());
    ManagedObjectContext fresh(coordinator);
    // The same two requests as at the start, now with their answers swapped by the saved edit. A
    // result remembered from before the save would show here.
    EXPECT_TRUE(users(fresh, entryTemplate(2, {{"USER", "alice"}})).isEmpty());
    EXPECT_EQ(users(fresh, entryTemplate(2, {{"USER", "bob"}})), QStringList{"bob"});
    all.fetchLimit = 1;
    EXPECT_EQ(identifiers(fresh.executeFetchRequest(all)), QList<qint64>{3});
}

// Rows whose text repeats the previous row's, differs from it, is empty, null or long each
// come back as stored, in one fetch and in fetches by identifier; a change saved elsewhere is
// read by the next fetch of the same shape.
TEST_F(ObjectStoreTest, RepeatedColumnTextComesBackAsStoredRowByRow)
{
    const QString longText(100, QLatin1Char('x'));
    // The order matters: equal neighbours, empty text followed by null, a short text followed by a
    // long one, and "alice" again after other values. A value carried over from the previous row
    // by mistake would differ from the one expected.
    const QVariant users[] = {QStringLiteral("alice"),
                              QStringLiteral("alice"),
                              QString(""),
                              QString(""),
                              QVariant(),
                              QStringLiteral("bob"),
                              longText,
                              longText,
                              QStringLiteral("\u00e9"),
                              QStringLiteral("alice")};
    const int count = int(std::size(users));
    for (int i = 0; i < count; ++i)
        addEntry(*context, i + 1, users[i]);
    ASSERT_TRUE(context->save());
    // Null and empty text both convert to an empty string, so the separate isNull comparison is
    // what tells them apart. The ASSERT ends just this lambda, so the test goes on with the
    // remaining rows.
    auto expectStored = [&](const ManagedObjectPtr &entry, const QVariant &user, int i) {
        ASSERT_TRUE(entry) << i;
        const QVariant read = entry->valueForKey("user");
        EXPECT_EQ(read.isNull(), user.isNull()) << i;
        EXPECT_EQ(read.toString(), user.toString()) << i;
    };
    {
        ManagedObjectContext fresh(coordinator);
        FetchRequest all = FetchRequest::forEntity("Entry");
        // Sorting by identifier lines the results up with `users`: index i holds identifier i + 1.
        all.sortDescriptors = {{"identifier", true}};
        const auto entries = fresh.executeFetchRequest(all);
        ASSERT_EQ(entries.size(), count);
        for (int i = 0; i < count; ++i)
            expectStored(entries[i], users[i], i);
    }
    // One context runs ten fetches of the same shape, so a row's text now follows that of an
    // earlier run instead of a neighbouring row.
    ManagedObjectContext byIdentifier(coordinator);
    for (int i = 0; i < count; ++i)
        expectStored(byIdentifier.executeFetchRequest(entryTemplate(i + 1)).value(0), users[i], i);

    auto second = context->executeFetchRequest(entryTemplate(2)).value(0);
    ASSERT_TRUE(second);
    // Changes the second of the two equal neighbours. The rows around it must still read "alice"
    // and empty text, while this one reads "alicia".
    second->setValue("alicia", "user");
    ASSERT_TRUE(context->save());
    ManagedObjectContext later(coordinator);
    for (int i : {0, 1, 2})
        expectStored(later.executeFetchRequest(entryTemplate(i + 1)).value(0),
                     i == 1 ? QVariant("alicia") : users[i], i);
}

// The identity map keeps one object per row through growth, deletes in between and new rows
// after them (thousands of rows, so that keys collide and move).
TEST_F(ObjectStoreTest, IdentityMapKeepsEveryObjectThroughDeletesAndGrowth)
{
    std::vector<ManagedObjectPtr> entries;
    for (int i = 0; i < 3000; ++i)
        entries.push_back(addEntry(*context, i));
    ASSERT_TRUE(context->save());
    std::vector<bool> deleted(entries.size(), false);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Removes every third entry and also whole runs of a hundred, such as 100 to 199 and 500
        // to 599, so the map gets scattered gaps as well as long ones.
        if (i % 3 == 0 || (i / 100) % 4 == 1) {
            context->deleteObject(entries[i]);
            deleted[i] = true;
        }
    }
    // The deletes are still unsaved when these are added, so one save has to remove old rows and
    // register new ones together.
    for (int i = 0; i < 1500; ++i) {
        entries.push_back(addEntry(*context, 3000 + i));
        deleted.push_back(false);
    }
    ASSERT_TRUE(context->save());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ManagedObjectID id = entries[i]->objectID();
        Error error;
        // A deleted entry is looked up by an ID built by hand. Rows are numbered from 1 in the
        // order of insertion, so entry i has key i + 1. A live entry must come back as the very
        // same pointer.
        const ManagedObjectPtr found = context->existingObjectWithID(
            deleted[i] ? ManagedObjectID{"Entry", qint64(i + 1)} : id, &error);
        if (deleted[i])
            ASSERT_FALSE(found) << i;
        else
            ASSERT_EQ(found, entries[i]) << i;
    }
    // `entries` still holds pointers to the deleted objects, which keeps them in memory, yet the
    // context must no longer count them as registered.
    EXPECT_EQ(context->registeredObjects().size(),
              qsizetype(std::count(deleted.begin(), deleted.end(), false)));
}

// A request made from a template binds the values given and describes itself with them; a value
// that does not fit its attribute fails with the check's own message.
TEST_F(ObjectStoreTest, TemplateRequestsCarryTheirValues)
{
    const FetchRequest request = entryTemplate(7, {{"USER", "alice"}});
    const QString description = request.predicate.description();
    EXPECT_TRUE(description.contains("identifier == 7")) << description.toStdString();
    EXPECT_TRUE(description.contains("user == \"alice\"")) << description.toStdString();
    // A remaining "$" would mean a variable was left unreplaced. The empty list of variable names
    // below checks the same on the predicate itself.
    EXPECT_FALSE(description.contains("$")) << description.toStdString();
    EXPECT_TRUE(request.predicate.variableNames().isEmpty());
    const EntityDescription &entry = *model->entity("Entry");
    QVariantList bindings;
    EXPECT_FALSE(request.predicate.sql(entry, bindings).isEmpty());
    // Values must come in the order of the placeholders in the SQL: the identifier, then alice,
    // the star, alice again and null. The user's name is bound twice because the template uses
    // USER twice.
    EXPECT_EQ(bindings, (QVariantList{qint64(7), QStringLiteral("alice"), QStringLiteral("*"),
                                      QStringLiteral("alice"), QVariant()}));

    Error error;
    // The mismatch is found when the request is made, before any statement runs.
    EXPECT_FALSE(model->fetchRequestFromTemplate(
        "entryForIdentifier", {{"IDENTIFIER", QStringLiteral("seven")}}, &error));
    EXPECT_TRUE(error.localizedDescription().contains("does not fit"))
        << error.localizedDescription().toStdString();
}

// A query run from inside another's row handler binds its own text: the outer statement keeps
// the values it was bound to.
TEST(SqliteConnectionTest, NestedQueriesKeepTheirOwnTextBindings)
{
    const QString path = zv::test::makeScratchFolder("nested") + "/nested.sqlite";
    SqliteConnection db;
    ASSERT_TRUE(db.open(path, true, nullptr));
    ASSERT_TRUE(db.exec("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('outer'), ('outer'), "
                        "('inner'), ('outer')",
                        nullptr));
    // Prepared once and run below with its single placeholder bound to "outer", which matches
    // three of the four rows.
    sqlite3_stmt *outer = db.keepStatement("SELECT name FROM t WHERE name = ?", nullptr);
    ASSERT_TRUE(outer);
    const QVariant outerValue(QStringLiteral("outer"));
    QStringList seen;
    ASSERT_TRUE(db.queryRows(
        outer, &outerValue, 1,
        [&](const SqliteConnection::Row &row) {
            // Takes the outer row's text before the inner query starts. The inner query's result
            // is returned as the handler's own, so a failing inner query would not go unnoticed.
            seen.append(row.value(0).toString());
            return db.query(
                "SELECT count(*) FROM t WHERE name = ?", {QStringLiteral("inner")},
                [&](const QVariantList &count) {
                    seen.append(count.value(0).toString());
                    return true;
                },
                nullptr);
        },
        nullptr));
    // Three outer rows, each followed by the inner count of 1. If the inner binding had replaced
    // the outer one, the outer query would have begun to look for "inner" partway through its
    // rows.
    EXPECT_EQ(seen, (QStringList{"outer", "1", "outer", "1", "outer", "1"}));
}

// New objects start from their entity's defaults without sharing edits, and one save of
// interleaved entities writes every text as set (ASCII and not, long then short, empty, null).
TEST_F(ObjectStoreTest, InterleavedInsertsWriteEachObjectsOwnValues)
{
    // The last one is a null string and the third an empty one; the two must stay distinct in the
    // file. The long name comes before the one-letter name so that leftovers of a longer text
    // would show.
    const QStringList names{QStringLiteral("a rather long crate name"), QStringLiteral("x"),
                            QString(""), QStringLiteral("Gr\u00fc\u00dfe \u2603"), QString()};
    QList<ManagedObjectPtr> crates;
    for (int i = 0; i < names.size(); ++i) {
        auto crate = context->insertNewObjectForEntity("Crate");
        // Default values do not count as changes, although `isDefault` already reads as false.
        EXPECT_TRUE(crate->changedKeys().isEmpty());
        EXPECT_FALSE(crate->valueForKey("name").isValid());
        EXPECT_FALSE(crate->valueForKey("isDefault").toBool());
        if (!names[i].isNull())
            crate->setValue(names[i], "name");
        // Only the second crate gets this edit. If objects shared their defaults, the crates
        // created after it would read true as well.
        if (i == 1)
            crate->setValue(true, "isDefault");
        crates.append(crate);
        // Puts an entry between two crates so that the save meets both entities in turn. Entries
        // at odd indexes repeat the crate's name as their user, "x" and the non-ASCII one, and the
        // others get null.
        addEntry(*context, i + 1, i % 2 ? QVariant(names[i]) : QVariant());
    }
    EXPECT_EQ(crates[0]->changedKeys(), QStringList{"name"});
    EXPECT_FALSE(crates[4]->valueForKey("name").isValid());
    EXPECT_FALSE(crates[2]->valueForKey("isDefault").toBool());
    ASSERT_TRUE(context->save());

    ManagedObjectContext fresh(coordinator);
    FetchRequest byKey = FetchRequest::forEntity("Crate");
    // No sorting is requested, yet the checks below match results to `names` by index: rows are
    // expected in the order they were inserted.
    const auto read = fresh.executeFetchRequest(byKey);
    ASSERT_EQ(read.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariant name = read[i]->valueForKey("name");
        // Tells the empty name at index 2 from the unset one at index 4, which the text comparison
        // alone would treat as equal.
        EXPECT_EQ(name.isNull(), names[i].isNull());
        EXPECT_EQ(name.toString(), names[i]);
        EXPECT_EQ(read[i]->valueForKey("isDefault").toBool(), i == 1);
    }
    const auto entries = fresh.executeFetchRequest(FetchRequest::forEntity("Entry"));
    ASSERT_EQ(entries.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i]->valueForKey("identifier").toLongLong(), i + 1);
        EXPECT_EQ(entries[i]->valueForKey("user").toString(), i % 2 ? names[i] : QString());
        EXPECT_FALSE(entries[i]->valueForKey("seen").toBool());
    }
}

// Links entries and tags from both sides, then removes links by unlinking, by deleting a tag and
// by deleting a crate. The store is opened anew after each save, so each stage starts from what
// the file holds.
TEST_F(ObjectStoreTest, ManyToManyLinksAreSavedReadBackAndFollowDeleteRules)
{
    auto crate = context->insertNewObjectForEntity("Crate");
    auto house = context->insertNewObjectForEntity("Tag");
    house->setValue("house", "name");
    auto techno = context->insertNewObjectForEntity("Tag");
    techno->setValue("techno", "name");
    auto a = addEntry(*context, 1);
    auto b = addEntry(*context, 2);
    for (const auto &e : {a, b})
        e->setObject(crate, "crate");
    a->addObject(house, "tags");
    a->addObject(techno, "tags");
    // Linked from the tag's side this time. The entry list checked next then holds `a`, which came
    // through the inverse, and `b`, which was added directly.
    techno->addObject(b, "entries");
    EXPECT_EQ(techno->objectsForKey("entries"), (QList<ManagedObjectPtr>{a, b}));
    ASSERT_TRUE(context->save());

    {
        auto c = open();
        ManagedObjectContext fresh(c);
        auto tags = fresh.executeFetchRequest(
            FetchRequest::forEntity("Tag", Predicate::compare("name", Op::Equal, "techno")));
        ASSERT_EQ(tags.size(), 1);
        EXPECT_EQ(identifiers(tags.first()->objectsForKey("entries")), (QList<qint64>{1, 2}));
        auto first = fresh.executeFetchRequest(entryTemplate(1)).value(0);
        EXPECT_EQ(first->objectsForKey("tags").size(), 2);
        // Unlink one, delete a tag (nullify) and save.
        first->removeObject(tags.first(), "tags");
        auto houseTag = fresh
                            .executeFetchRequest(FetchRequest::forEntity(
                                "Tag", Predicate::compare("name", Op::Equal, "house")))
                            .value(0);
        fresh.deleteObject(houseTag);
        EXPECT_TRUE(first->objectsForKey("tags").isEmpty());
        ASSERT_TRUE(fresh.save());
    }
    {
        auto c = open();
        ManagedObjectContext fresh(c);
        auto tags = fresh.executeFetchRequest(FetchRequest::forEntity("Tag"));
        ASSERT_EQ(tags.size(), 1);
        // The surviving tag is techno, and it has lost entry 1 but kept entry 2: unlinking removed
        // one pair and not the whole relationship.
        EXPECT_EQ(identifiers(tags.first()->objectsForKey("entries")), (QList<qint64>{2}));
        // Deleting the crate deletes its entries (cascade) and unlinks them from tags.
        auto crates = fresh.executeFetchRequest(FetchRequest::forEntity("Crate"));
        fresh.deleteObject(crates.value(0));
        // The cascade has to show in counts and in the tag's entries before saving. The last
        // opening below checks the same from the file.
        EXPECT_EQ(fresh.countForFetchRequest(FetchRequest::forEntity("Entry")), 0);
        EXPECT_TRUE(tags.first()->objectsForKey("entries").isEmpty());
        ASSERT_TRUE(fresh.save());
    }
    auto c = open();
    ManagedObjectContext fresh(c);
    EXPECT_EQ(fresh.countForFetchRequest(FetchRequest::forEntity("Entry")), 0);
    EXPECT_TRUE(fresh.executeFetchRequest(FetchRequest::forEntity("Tag"))
                    .value(0)
                    ->objectsForKey("entries")
                    .isEmpty());
}

// Distinguishes two notices: object changes, gathered and posted later from the event loop or just
// before a save, and saves, posted once for each save with what was written.
TEST_F(ObjectStoreTest, ChangeNoticesAreCoalescedPerTurnAndSavesReportWhatTheyWrote)
{
    QList<Notification> changes;
    QList<Notification> saves;
    auto &center = NotificationCenter::defaultCenter();
    // Both observers are tied to this context as the sender, so notices from other contexts are
    // not collected.
    const auto t1
        = center.addObserver(kManagedObjectContextObjectsDidChangeNotification, context.get(),
                             [&](const Notification &n) { changes.append(n); });
    const auto t2 = center.addObserver(kManagedObjectContextDidSaveNotification, context.get(),
                                       [&](const Notification &n) { saves.append(n); });
    auto a = addEntry(*context, 1);
    addEntry(*context, 2);
    a->setValue("x", "user");
    // Two inserts and an edit have happened, but control has not returned to the event loop, so
    // nothing may have been posted yet.
    EXPECT_TRUE(changes.isEmpty());
    ZV_WAIT_UNTIL(!changes.isEmpty());
    // Keeps the loop running a little longer, since a second, uncombined notice would arrive only
    // after the first.
    zv::test::spinEventLoop(std::chrono::milliseconds(20));
    ASSERT_EQ(changes.size(), 1);
    // Two and not three: the edit of the new entry is part of its insertion.
    EXPECT_EQ(changes[0].userInfo.value(kInsertedObjectsKey).toList().size(), 2);
    ASSERT_TRUE(context->save());
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].userInfo.value(kInsertedObjectsKey).toList().size(), 2);
    EXPECT_FALSE(context->hasChanges());

    a->setValue("y", "user");
    context->deleteObject(context->executeFetchRequest(entryTemplate(2)).value(0));
    ASSERT_TRUE(context->save()); // flushes the pending notice first
    // The event loop has not run since the edits, so the second notice can only have come from
    // within the save.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[1].userInfo.value(kUpdatedObjectsKey).toList().size(), 1);
    EXPECT_EQ(changes[1].userInfo.value(kDeletedObjectsKey).toList().size(), 1);
    const auto ids = saves[1].userInfo.value(kUpdatedObjectsKey).toList();
    ASSERT_EQ(ids.size(), 1);
    // A save notice carries object IDs, whereas a change notice carries the objects themselves. An
    // ID can be looked up from another context; an object belongs to its own.
    EXPECT_EQ(ids[0].value<ManagedObjectID>(), a->objectID());
    // The handlers refer to local lists, so they have to be gone before the test returns.
    center.removeObserver(t1);
    center.removeObserver(t2);
}

// A robot's save reaches the main context on the main thread while the main context
// keeps its own unsaved edit of another attribute of the same object.
TEST_F(ObjectStoreTest, BackgroundSaveMergesIntoMainContextKeepingItsEdits)
{
    context->setMergePolicy(MergePolicy::StoreTrump);
    auto crate = context->insertNewObjectForEntity("Crate");
    auto entry = addEntry(*context, 1, "alice");
    entry->setObject(crate, "crate");
    ASSERT_TRUE(context->save());
    // Reads the relationship before the merge, so the merge must add to a list the crate has
    // already delivered.
    EXPECT_EQ(crate->objectsForKey("entries").size(), 1);

    entry->setValue(2.5, "score"); // unsaved edit in the main context

    QList<Notification> changes;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        kManagedObjectContextObjectsDidChangeNotification, context.get(),
        [&](const Notification &n) { changes.append(n); });
    std::atomic<bool> merged = false;
    std::thread robot([&] {
        ManagedObjectContext background(coordinator);
        // Runs when the background context saves and passes the merge on to the main thread
        // without waiting for it. The main thread is blocked in join() at that point, so a call
        // that waited would never return. The notification is captured by copy because the merge
        // runs after this handler has ended.
        const auto observer = NotificationCenter::defaultCenter().addObserver(
            kManagedObjectContextDidSaveNotification, &background, [&](const Notification &n) {
                ManagedObjectContext *main = context.get();
                runOnMainThread(
                    [main, n, &merged] {
                        main->mergeChangesFromContextDidSaveNotification(n);
                        merged = true;
                    },
                    false);
            });
        auto mine = background.executeFetchRequest(entryTemplate(1)).value(0);
        mine->setValue("bob", "user");
        auto theCrate = background.executeFetchRequest(FetchRequest::forEntity("Crate")).value(0);
        auto added = background.insertNewObjectForEntity("Entry");
        added->setValue(2, "identifier");
        added->setObject(theCrate, "crate");
        // The coordinator is shared with the main context, so it is held locked for the whole
        // save.
        std::lock_guard lock(*coordinator);
        EXPECT_TRUE(background.save());
        NotificationCenter::defaultCenter().removeObserver(observer);
    });
    robot.join();
    // After the join the merge is merely queued. This runs the event loop until it has been
    // carried out.
    ZV_WAIT_UNTIL(merged);
    NotificationCenter::defaultCenter().removeObserver(token);

    // The two edits touched different attributes, so both survive: the user comes from the robot,
    // the score from here. The score is still unsaved, so the object remains updated.
    EXPECT_EQ(entry->valueForKey("user").toString(), "bob");
    EXPECT_EQ(entry->valueForKey("score").toDouble(), 2.5);
    EXPECT_TRUE(entry->isUpdated());
    EXPECT_EQ(identifiers(crate->objectsForKey("entries")), (QList<qint64>{1, 2}));
    ASSERT_FALSE(changes.isEmpty());
    // The score edit was pending when the observer was added and may bring a notice of its own, so
    // only the latest one is examined. It must list the robot's entry as the single insertion.
    const auto &last = changes.last().userInfo;
    ASSERT_EQ(last.value(kInsertedObjectsKey).toList().size(), 1);
    EXPECT_EQ(last.value(kInsertedObjectsKey)
                  .toList()[0]
                  .value<ManagedObjectPtr>()
                  ->valueForKey("identifier")
                  .toLongLong(),
              2);

    // Saving after the merge must write the score without putting back the old user.
    ASSERT_TRUE(context->save());
    ManagedObjectContext check(coordinator);
    auto stored = check.executeFetchRequest(entryTemplate(1)).value(0);
    EXPECT_EQ(stored->valueForKey("user").toString(), "bob");
    EXPECT_EQ(stored->valueForKey("score").toDouble(), 2.5);
}

// A second connection to the same file (another coordinator, on another thread) sees
// each commit of the first while both are open, and the first sees its commits; once
// both are closed, no side file is left.
TEST_F(ObjectStoreTest, SecondConnectionSeesCommitsWhileBothAreOpen)
{
    addEntry(*context, 1);
    ASSERT_TRUE(context->save());
    std::thread other([&] {
        auto second = open();
        ManagedObjectContext background(second);
        EXPECT_EQ(identifiers(background.executeFetchRequest(FetchRequest::forEntity("Entry"))),
                  QList<qint64>{1});
        addEntry(background, 2);
        // Locks this thread's own coordinator. The two sides share the file, not the lock.
        std::lock_guard lock(*second);
        EXPECT_TRUE(background.save());
    });
    // The second side is finished and its coordinator released here, while the first has stayed
    // open throughout. Entry 3 is then added on top of a commit the first connection did not make.
    other.join();
    addEntry(*context, 3);
    ASSERT_TRUE(context->save());
    FetchRequest all = FetchRequest::forEntity("Entry");
    all.sortDescriptors = {{"identifier", true}};
    EXPECT_EQ(identifiers(context->executeFetchRequest(all)), (QList<qint64>{1, 2, 3}));
    // The context goes before the coordinator it works through. With both released, the connection
    // to the file can close, and that has to happen before looking for side files.
    context.reset();
    coordinator.reset();
    for (const QString &suffix : PersistentStoreCoordinator::sideFileSuffixes())
        EXPECT_FALSE(QFile::exists(path + suffix)) << suffix.toStdString();
}

// Without a merge, a save that meets a row changed by another context follows the
// context's policy: store-trump keeps the store's value of what both changed.
TEST_F(ObjectStoreTest, ConflictingSaveFollowsMergePolicy)
{
    auto entry = addEntry(*context, 1, "alice");
    ASSERT_TRUE(context->save());
    {
        ManagedObjectContext other(coordinator);
        auto mine = other.executeFetchRequest(entryTemplate(1)).value(0);
        mine->setValue("bob", "user");
        ASSERT_TRUE(other.save());
    }
    // `user` now differs on both sides while `score` was changed only here, so a merge can treat
    // the two attributes differently.
    entry->setValue("carol", "user");
    entry->setValue(1.0, "score");
    Error error;
    // With the context's initial policy the save is refused as a whole. The edits stay in place,
    // which is what allows the same save to be tried again under another policy.
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.code(), ObjectStoreError::MergeConflict);
    EXPECT_TRUE(context->hasChanges());

    context->setMergePolicy(MergePolicy::StoreTrump);
    ASSERT_TRUE(context->save());
    // The object in memory must take over the store's "bob" too, not just leave the row alone. The
    // score had no rival and is written.
    EXPECT_EQ(entry->valueForKey("user").toString(), "bob");
    ManagedObjectContext check(coordinator);
    auto stored = check.executeFetchRequest(entryTemplate(1)).value(0);
    EXPECT_EQ(stored->valueForKey("user").toString(), "bob");
    EXPECT_EQ(stored->valueForKey("score").toDouble(), 1.0);
}

// A crate whose only change is a new entry (stored on the entry's side) is saved as a higher
// version: a context that read the crate before cannot overwrite it unknowingly, and a crate
// another context changed or deleted meanwhile follows the saving context's policy.
TEST_F(ObjectStoreTest, ARelationshipStoredElsewhereRaisesTheVersionUnderOptimisticLocking)
{
    auto crate = context->insertNewObjectForEntity("Crate");
    crate->setValue("Warm-up", "name");
    ASSERT_TRUE(context->save());
    // Returns the crate's name and version as the file has them now. The name is read through a
    // new context and the version by direct SQL. Without a crate the result is an empty name and
    // -1.
    const auto storedVersion = [&] {
        ManagedObjectContext check(coordinator);
        auto c = check.executeFetchRequest(FetchRequest::forEntity("Crate")).value(0);
        qint64 version = -1;
        coordinator->withConnection([&](SqliteConnection &db) {
            return db.queryRows(
                QStringLiteral("SELECT \"_opt\" FROM %1")
                    .arg(PersistentStoreCoordinator::tableName(*model->entity("Crate"))),
                {},
                [&](const SqliteConnection::Row &row) {
                    version = row.integer(0);
                    // One row is enough, so reading ends here.
                    return false;
                },
                nullptr);
        });
        return std::pair(c ? c->valueForKey("name").toString() : QString(), version);
    };

    // No conflict: one raise, and a context that read the crate before now conflicts.
    ManagedObjectContext reader(coordinator);
    // Reads the crate at its first version, before the entry is linked, so its later save is based
    // on an outdated row.
    auto early = reader.executeFetchRequest(FetchRequest::forEntity("Crate")).value(0);
    ASSERT_TRUE(early);
    // The link is stored in the entry's row and no attribute of the crate changes. The crate's
    // version must still go from 1 to 2, which is what makes the reader's rename below a conflict.
    addEntry(*context, 1)->setObject(crate, "crate");
    ASSERT_TRUE(context->save());
    EXPECT_EQ(storedVersion(), std::pair(QString("Warm-up"), qint64(2)));
    early->setValue("Peak", "name");
    Error error;
    EXPECT_FALSE(reader.save(&error));
    EXPECT_EQ(error.code(), ObjectStoreError::MergeConflict);

    // Each case: another context renames the crate (or deletes it), then this one saves a
    // new entry of it.
    struct Case
    {
        const char *name;
        MergePolicy policy;
        QString renamed; // empty: deleted
        bool saves;
        QString nameHere; // the crate's name in the saving context afterwards
    };
    // The cases run in sequence on one crate, each starting from the name the previous one left,
    // so their order matters and the deletion must be last. With object trump the saving context
    // keeps showing "After-hours" while the file keeps "Sunrise": it never changed the name, so it
    // has none to impose.
    const Case cases[] = {
        {"error policy", MergePolicy::Error, "Closing", false, "Warm-up"},
        {"store trump", MergePolicy::StoreTrump, "After-hours", true, "After-hours"},
        {"object trump", MergePolicy::ObjectTrump, "Sunrise", true, "After-hours"},
        {"deleted elsewhere", MergePolicy::StoreTrump, "", false, "Sunrise"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManagedObjectContext mine(coordinator);
        mine.setMergePolicy(c.policy);
        auto target = mine.executeFetchRequest(FetchRequest::forEntity("Crate")).value(0);
        ASSERT_TRUE(target);
        // Read afresh in each case, so the expectations do not depend on how far earlier cases and
        // their clean-up moved the version.
        const qint64 before = storedVersion().second;
        {
            ManagedObjectContext other(coordinator);
            auto theirs = other.executeFetchRequest(FetchRequest::forEntity("Crate")).value(0);
            if (c.renamed.isEmpty())
                other.deleteObject(theirs);
            else
                theirs->setValue(c.renamed, "name");
            ASSERT_TRUE(other.save());
        }
        addEntry(mine, 2)->setObject(target, "crate");
        error = {};
        EXPECT_EQ(mine.save(&error), c.saves) << error.localizedDescription().toStdString();
        EXPECT_EQ(target->valueForKey("name").toString(), c.nameHere);
        if (!c.saves) {
            EXPECT_EQ(error.code(), ObjectStoreError::MergeConflict);
            EXPECT_TRUE(mine.hasChanges());
            // A refused save leaves just the other context's work: its rename raised the version
            // by one, or its deletion left no row and so -1. In the first case the version goes
            // from 2 to 3.
            EXPECT_EQ(storedVersion(), std::pair(c.renamed, c.renamed.isEmpty() ? -1 : before + 1));
            continue;
        }
        // One raise comes from the rename and one from this save, so in the store-trump case 3
        // becomes 5. The stored name is the other context's under both policies.
        EXPECT_EQ(storedVersion(), std::pair(c.renamed, before + 2));
        ManagedObjectContext check(coordinator);
        auto saved = check.executeFetchRequest(entryTemplate(2)).value(0);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->objectForKey("crate")->valueForKey("name").toString(), c.renamed);
        // Removes the entry so that the next case's lookup of identifier 2 cannot find this one.
        check.deleteObject(saved);
        ASSERT_TRUE(check.save());
    }
}

// Opening a store with a model that has an extra entity must fail, and must neither change the
// file nor leave others beside it.
TEST_F(ObjectStoreTest, StoreOfAnotherModelIsRefusedAndLeftUntouched)
{
    addEntry(*context, 1);
    ASSERT_TRUE(context->save());
    // Closes the store first, so that the bytes read next are its final state.
    context.reset();
    coordinator.reset();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    auto newer = zv::test::makeTestModel("2");
    EntityDescription extra("Extra");
    extra.addAttribute("name", AttributeType::String);
    newer->addEntity(extra);
    auto c = PersistentStoreCoordinator::create(newer);
    Error error;
    EXPECT_FALSE(c->addPersistentStore(kSQLiteStoreType, path, &error));
    EXPECT_EQ(error.code(), ObjectStoreError::PersistentStoreIncompatibleVersionHash);
    c.reset();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the whole file, so even a small write during the refused opening would be noticed.
    EXPECT_EQ(file.readAll(), before);
    for (const QString &suffix : PersistentStoreCoordinator::sideFileSuffixes())
        EXPECT_FALSE(QFile::exists(path + suffix)) << suffix.toStdString();

    // The metadata can be read from the path alone, without adding the store to a coordinator. It
    // still names model version 1, and the original model still accepts it.
    const QVariantMap metadata
        = PersistentStoreCoordinator::metadataForPersistentStore(kSQLiteStoreType, path);
    EXPECT_EQ(metadata.value(kStoreModelVersionKey).toString(), "1");
    EXPECT_TRUE(model->isConfigurationCompatibleWithStoreMetadata(metadata));
}

// The reads by attribute position answer what the reads by name answer, on rows read back
// from the file (the archive decoded on first use) and on unsaved edits.
TEST_F(ObjectStoreTest, ReadsByAttributePositionMatchReadsByName)
{
    // A tag gathers the three entries so they can be visited through one relationship: one with
    // all values used here, one with nothing set, and one that is deleted before the visit.
    auto tag = context->insertNewObjectForEntity("Tag");
    auto withItem = addEntry(*context, 9007199254740993LL, "u");
    withItem->setValue(archivableVariant(std::make_shared<TestItem>(42, "Track")), "object");
    auto bare = context->insertNewObjectForEntity("Entry");
    auto gone = addEntry(*context, 3);
    for (const auto &e : {withItem, bare, gone})
        tag->addObject(e, "entries");
    ASSERT_TRUE(context->save());

    ManagedObjectContext fresh(coordinator);
    // Positions are looked up once in the entity and then used for several objects. They must come
    // from the entity whose objects are read.
    const EntityDescription *entity = fresh.managedObjectModel().entity("Entry");
    const int identifier = entity->attributeIndex("identifier");
    const int object = entity->attributeIndex("object");
    const int user = entity->attributeIndex("user");
    auto readTag = fresh.executeFetchRequest(FetchRequest::forEntity("Tag")).value(0);
    ASSERT_TRUE(readTag);
    // Not saved, so the file still links three entries. The visit, the list and the count must all
    // leave this one out.
    fresh.deleteObject(fresh.executeFetchRequest(entryTemplate(3)).value(0));

    QList<const ManagedObject *> visited;
    readTag->forEachObjectForKey("entries", [&](const ManagedObject &e) { visited.append(&e); });
    const QList<ManagedObjectPtr> members = readTag->objectsForKey("entries");
    ASSERT_EQ(visited.size(), 2);
    EXPECT_EQ(readTag->countOfObjects("entries"), 2);
    for (int i = 0; i < members.size(); ++i) {
        const ManagedObject &e = *members[i];
        // Visiting and listing must deliver the same objects in the same order, compared by
        // address.
        EXPECT_EQ(visited[i], &e);
        EXPECT_EQ(e.storedInt64At(identifier), e.valueForKey("identifier").toLongLong());
        EXPECT_EQ(e.storedValueAt(user), e.storedValueForKey("user"));
        EXPECT_TRUE(e.decodedValueAt(user).isNull()) << "not a transformable";
    }
    const ManagedObject &first = *members[0];
    EXPECT_EQ(first.storedInt64At(identifier), 9007199254740993LL);
    // Held as a reference so that the check below can compare addresses: a second read must return
    // the same decoded value in place, not decode the archive again.
    const QVariant &decoded = first.decodedValueAt(object);
    const auto item = archivableCast<TestItem>(decoded);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), "Track");
    EXPECT_EQ(&first.decodedValueAt(object), &decoded) << "decoded once, read in place";
    // Compares shared pointers, so the read by name must deliver the very item already decoded by
    // position.
    EXPECT_EQ(archivableCast<TestItem>(first.valueForKey("object")), item);
    EXPECT_EQ(members[1]->storedInt64At(identifier), 0) << "null reads as 0";
    EXPECT_TRUE(members[1]->decodedValueAt(object).isNull());

    // An unsaved edit is what the next read sees.
    members[1]->setValue(7, "identifier");
    // The missing object was read as null just before. That result must not be kept once a new
    // value is set.
    members[1]->setValue(archivableVariant(std::make_shared<TestItem>(7, "Edit")), "object");
    EXPECT_EQ(members[1]->storedInt64At(identifier), 7);
    EXPECT_EQ(archivableCast<TestItem>(members[1]->decodedValueAt(object))->name(), "Edit");
}

} // namespace
