// Undo and redo of a context's changes, checked against what a second connection reads from the
// store file after each save.
#include "StoreFixture.h"
#include "TestStoreModel.h"
#include "support/TestSupport.h"

#include "foundation/NotificationCenter.h"
#include "objectstore/ArchivedValue.h"
#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"
#include "objectstore/UndoManager.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace zv;
using zv::test::TestItem;
using Op = Predicate::Operator;

namespace {

// Starts each test with the same saved content and an empty undo history. The helpers change the
// context, save writes it out, and stored turns the file into one line of text that can be
// compared before and after an undo.
class UndoTest : public zv::test::StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The context takes ownership of the manager, and the raw pointer kept here is valid as
        // long as the context holds it. The base SetUp must have run, as it creates the context.
        context->setUndoManager(std::make_unique<UndoManager>());
        undo = context->undoManager();
        // Two crates; "Mine" holds entries 1 and 2, entry 1 tagged "house" (made outside any
        // undoable scope: nothing to undo yet).
        mine = crate("Mine");
        other = crate("Other");
        house = context->insertNewObjectForEntity("Tag");
        house->setValue("house", "name");
        one = entry(1, mine);
        two = entry(2, mine);
        one->addObject(house, "tags");
        save();
        // The tests count undo steps from zero, so a step recorded during setup would upset them.
        ASSERT_FALSE(undo->canUndo());
    }

public:
    ManagedObjectPtr crate(const QString &name)
    {
        auto made = context->insertNewObjectForEntity("Crate");
        made->setValue(name, "name");
        return made;
    }

    ManagedObjectPtr entry(qint64 identifier, const ManagedObjectPtr &in)
    {
        auto made = context->insertNewObjectForEntity("Entry");
        made->setValue(identifier, "identifier");
        // The item's name is derived from the identifier, so entry 3 reads as "3 item 3" in the
        // stored text.
        made->setValue(archivableVariant(std::make_shared<TestItem>(
                           identifier, QStringLiteral("item %1").arg(identifier))),
                       "object");
        made->setObject(in, "crate");
        return made;
    }

    void save()
    {
        Error error;
        ASSERT_TRUE(context->save(&error)) << error.localizedDescription().toStdString();
    }

    // What the file holds, read by a connection of its own: each crate with its entries (their
    // archived item's name and tags), by name.
    std::string stored()
    {
        // A new coordinator for each call reads what has been committed to the file; unsaved
        // changes of the context do not show.
        auto c = open();
        ManagedObjectContext reader(c);
        QStringList crates;
        FetchRequest byName = FetchRequest::forEntity("Crate");
        byName.sortDescriptors = {{"name", true}};
        for (const auto &crate : reader.executeFetchRequest(byName)) {
            QStringList entries;
            for (const auto &e : crate->objectsForKey("entries")) {
                QStringList tags;
                for (const auto &tag : e->objectsForKey("tags"))
                    tags.append(tag->valueForKey("name").toString());
                // An object that cannot be read back as a TestItem appears as "?", which makes the
                // comparison fail instead of dereferencing null.
                const auto item = archivableCast<TestItem>(e->valueForKey("object"));
                entries.append(QStringLiteral("%1 %2%3")
                                   .arg(e->valueForKey("identifier").toLongLong())
                                   .arg(item ? item->name() : QStringLiteral("?"))
                                   .arg(tags.isEmpty() ? QString() : " [" + tags.join(',') + ']'));
            }
            // Sorted as text, so the result does not depend on the order in which the relationship
            // returns its entries.
            entries.sort();
            crates.append(crate->valueForKey("name").toString() + ": " + entries.join("; "));
        }
        // Entries of no crate would be left behind by a faulty undo of a crate's delete.
        const qint64 entries = reader.countForFetchRequest(FetchRequest::forEntity("Entry"));
        // A crate without entries leaves nothing after its colon and space, hence the two spaces
        // in "Other:  | 2 entries".
        const QString text = crates.join(" | ") + QStringLiteral(" | %1 entries").arg(entries);
        return text.toStdString();
    }

public:
    UndoManager *undo = nullptr;
    // These pointers keep the objects alive after a deletion, so a test can go on using them once
    // the deletion is undone.
    ManagedObjectPtr mine, other, house, one, two;
};

} // namespace

TEST_F(UndoTest, EachEditIsUndoneAndRedoneInTheStoreFile)
{
    const std::string before = stored();
    ASSERT_EQ(before, "Mine: 1 item 1 [house]; 2 item 2 | Other:  | 2 entries");
    const struct
    {
        const char *what;
        // Takes the fixture as a parameter so that the table needs no captures. The members it
        // reaches are public for this: protected ones could not be used through a reference to the
        // base class.
        std::function<void(UndoTest &)> edit;
        // Crates are listed by name, so a renamed "Mine" comes after "Other". Deleting it takes
        // both entries along by the cascade rule, hence "0 entries".
        const char *after;
    } cases[] = {
        {"rename", [](UndoTest &t) { t.mine->setValue("Renamed", "name"); },
         "Other:  | Renamed: 1 item 1 [house]; 2 item 2 | 2 entries"},
        {"add an entry", [](UndoTest &t) { t.entry(3, t.other); },
         "Mine: 1 item 1 [house]; 2 item 2 | Other: 3 item 3 | 3 entries"},
        {"remove an entry", [](UndoTest &t) { t.context->deleteObject(t.one); },
         "Mine: 2 item 2 | Other:  | 1 entries"},
        {"move an entry", [](UndoTest &t) { t.one->setObject(t.other, "crate"); },
         "Mine: 2 item 2 | Other: 1 item 1 [house] | 2 entries"},
        {"delete a crate with its entries", [](UndoTest &t) { t.context->deleteObject(t.mine); },
         "Other:  | 0 entries"},
        {"tag and untag", [](UndoTest &t) {
             // Two changes to one relationship from opposite ends, which a single undo has to take
             // back together.
             t.two->addObject(t.house, "tags");
             t.one->removeObject(t.house, "tags");
         }, "Mine: 1 item 1; 2 item 2 [house] | Other:  | 2 entries"},
        {"replace an archived item",
         [](UndoTest &t) {
             t.two->setValue(
                 archivableVariant(std::make_shared<TestItem>(2, QStringLiteral("other item"))),
                 "object");
         },
         "Mine: 1 item 1 [house]; 2 other item | Other:  | 2 entries"},
    };
    // The cases share the same objects. Entry 1 is deleted in one case and moved in the next, so
    // undoing a deletion must revive the very object that the fixture holds, not a replacement.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The block ends the recording before the save and the undo that follow.
            ManagedObjectContext::UndoableChanges edit(context.get());
            c.edit(*this);
        }
        save();
        EXPECT_EQ(stored(), c.after);
        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        // Undo changes the objects in the context; the file follows with this save.
        save();
        EXPECT_EQ(stored(), before);
        ASSERT_TRUE(undo->canRedo());
        undo->redo();
        save();
        EXPECT_EQ(stored(), c.after);
        // Back to the start for the next case, by undo again.
        undo->undo();
        save();
        EXPECT_EQ(stored(), before);
        EXPECT_FALSE(context->hasChanges());
    }
}

TEST_F(UndoTest, StepsUndoInTurnWithOrWithoutSavesBetween)
{
    const std::string before = stored();
    // The second pass undoes changes already written to the file, so history has to outlast a
    // save.
    for (bool saving : {false, true}) {
        SCOPED_TRACE(saving ? "saved after each step" : "nothing saved");
        {
            ManagedObjectContext::UndoableChanges edit(context.get());
            mine->setValue("First", "name");
        }
        if (saving)
            save();
        {
            ManagedObjectContext::UndoableChanges edit(context.get());
            // Nested scopes are one step.
            ManagedObjectContext::UndoableChanges inner(context.get());
            entry(5, mine);
            context->deleteObject(two);
        }
        if (saving)
            save();
        undo->undo();
        EXPECT_EQ(mine->valueForKey("name").toString(), QStringLiteral("First"));
        // Entries 1 and 5 became 1 and 2 again. The count is 2 both before and after this undo, so
        // it is the stored text compared below that tells the two states apart.
        EXPECT_EQ(mine->countOfObjects("entries"), 2);
        undo->undo();
        // Two undo calls empty the history, which shows that the nested scopes made one step and
        // not two.
        EXPECT_FALSE(undo->canUndo());
        save();
        EXPECT_EQ(stored(), before);
        // A new edit after an undo leaves nothing to redo.
        EXPECT_TRUE(undo->canRedo());
        {
            ManagedObjectContext::UndoableChanges edit(context.get());
            other->setValue("Another", "name");
        }
        EXPECT_FALSE(undo->canRedo());
        undo->undo();
        save();
        // The undo just above can itself be redone, so the history is cleared for the next pass to
        // start from none.
        undo->removeAllActions();
    }
}

TEST_F(UndoTest, OnlyChangesInsideAScopeAreRecorded)
{
    // Outside a scope (a robot's bookkeeping, the store's own marks) nothing is recorded.
    one->setValue(true, "seen");
    context->deleteObject(two);
    save();
    EXPECT_FALSE(undo->canUndo());
    // A scope that changes nothing makes no step; setting a value it has already neither.
    {
        // The crate is already called "Mine", so the assignment changes nothing.
        ManagedObjectContext::UndoableChanges nothing(context.get());
        mine->setValue("Mine", "name");
    }
    EXPECT_FALSE(undo->canUndo());
    // A step whose object another context deleted meanwhile is skipped.
    {
        ManagedObjectContext::UndoableChanges edit(context.get());
        // The entry was marked seen above, so this is a real change and makes a step.
        one->setValue(false, "seen");
    }
    save();
    {
        auto c = open();
        ManagedObjectContext robot(c);
        Notification saved;
        // Listens to this one context and keeps its notification, which the merge below needs to
        // learn what was deleted.
        const auto token = NotificationCenter::defaultCenter().addObserver(
            kManagedObjectContextDidSaveNotification, &robot,
            [&saved](const Notification &n) { saved = n; });
        const auto found = robot.executeFetchRequest(FetchRequest::forEntity(
            "Entry", Predicate::compare("identifier", Op::Equal, qint64(1))));
        ASSERT_EQ(found.size(), 1);
        robot.deleteObject(found.first());
        ASSERT_TRUE(robot.save());
        // Removed before the block ends, because the handler refers to a local variable by
        // reference.
        NotificationCenter::defaultCenter().removeObserver(token);
        context->mergeChangesFromContextDidSaveNotification(saved);
        // Without a deleted object the undo below would not exercise the skipping of a step.
        ASSERT_TRUE(one->isDeleted());
    }
    undo->undo();
    EXPECT_FALSE(context->hasChanges());
    save();
    // Entry 2 was deleted here and entry 1 by the other context; the undo brings back neither, and
    // both crates remain.
    EXPECT_EQ(stored(), "Mine:  | Other:  | 0 entries");
}
