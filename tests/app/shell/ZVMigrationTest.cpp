#include "ZVMigration.h"

#include "foundation/UserDefaults.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Case
{
    const char *name;
    QVariantMap stored;
    QVariantMap expected; // a null value: the key must be gone
};

std::unique_ptr<zv::UserDefaults> freshDefaults()
{
    return std::make_unique<zv::UserDefaults>(
        QDir(zv::test::makeScratchFolder("defaults")).filePath("Zarvel.plist"));
}

} // namespace

TEST(ZVMigration, CorrectsOldDefaults)
{
    const QVariant gone;
    const Case cases[] = {
        {"check interval 0 becomes 1", {{"ofInterestCheckInterval", 0}, {"lastRunVersion", 200}},
         {{"ofInterestCheckInterval", 1}}},
        {"check interval 5 stays", {{"ofInterestCheckInterval", 5}, {"lastRunVersion", 200}},
         {{"ofInterestCheckInterval", 5}}},
        {"template 3 becomes 1", {{"artworkTaggingTemplate", 3}, {"lastRunVersion", 200}},
         {{"artworkTaggingTemplate", 1}}},
        {"template 2 stays", {{"artworkTaggingTemplate", 2}, {"lastRunVersion", 200}},
         {{"artworkTaggingTemplate", 2}}},
        {"version 159 clears table layouts",
         {{"lastRunVersion", 159}, {"NSTableView Columns Tracks", "x"}, {"NSTableViewSort", 1},
          {"keepMe", "y"}},
         {{"NSTableView Columns Tracks", gone}, {"NSTableViewSort", gone}, {"keepMe", "y"}}},
        {"version 160 keeps them", {{"lastRunVersion", 160}, {"NSTableView Columns Tracks", "x"}},
         {{"NSTableView Columns Tracks", "x"}}},
        {"no version counts as old", {{"NSTableView Columns Tracks", "x"}},
         {{"NSTableView Columns Tracks", gone}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto defaults = freshDefaults();
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            defaults->setObject(it.value(), it.key());
        ZVMigration(defaults.get()).migrate();
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            if (it.value().isValid())
                EXPECT_EQ(defaults->objectForKey(it.key()).toString(), it.value().toString())
                    << it.key().toStdString();
            else
                EXPECT_FALSE(defaults->hasUserValueForKey(it.key())) << it.key().toStdString();
        }
    }
}
