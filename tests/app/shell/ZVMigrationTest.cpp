/*
 * Checks the correction of stored settings left by earlier versions, and the version comparison on
 * its own. The first test is a table: each row's settings are written to a new store, migrate runs
 * once, and the keys the row names are compared. Keys a row stores but does not expect are left
 * unchecked.
 */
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
    // A default QVariant is invalid, and the loop below takes an invalid expected value to mean an
    // absent key.
    const QVariant gone;
    // The last version is stored either as a number, such as 159, or as dotted text, such as
    // "1.5.9". Layouts are cleared below 160 or 1.6 and when no version is stored. "1.10" keeps
    // them, because 10 is above 6 when components are compared as numbers.
    const Case cases[] = {
        {"an old version's check interval 0 becomes 1",
         {{"ofInterestCheckInterval", 0}, {"lastRunVersion", 159}},
         {{"ofInterestCheckInterval", 1}}},
        {"check interval 0 without a version becomes 1", {{"ofInterestCheckInterval", 0}},
         {{"ofInterestCheckInterval", 1}}},
        {"check interval 0 chosen in this version stays",
         {{"ofInterestCheckInterval", 0}, {"lastRunVersion", "1.6.0"}},
         {{"ofInterestCheckInterval", 0}}},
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
        {"version text 1.5.9 clears", {{"lastRunVersion", "1.5.9"}, {"NSTableViewSort", 1}},
         {{"NSTableViewSort", gone}}},
        {"version text 1.10 keeps", {{"lastRunVersion", "1.10"}, {"NSTableViewSort", 1}},
         {{"NSTableViewSort", "1"}}},
        {"version text 1.6 keeps", {{"lastRunVersion", "1.6"}, {"NSTableViewSort", 1}},
         {{"NSTableViewSort", "1"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto defaults = freshDefaults();
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            defaults->setObject(it.value(), it.key());
        ZVMigration(defaults.get()).migrate();
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            // Values are compared as text, so the type may differ: a stored number 1 matches an
            // expected "1".
            if (it.value().isValid())
                EXPECT_EQ(defaults->objectForKey(it.key()).toString(), it.value().toString())
                    << it.key().toStdString();
            else
                EXPECT_FALSE(defaults->hasUserValueForKey(it.key())) << it.key().toStdString();
        }
    }
}

TEST(ZVMigration, ComparesVersionComponentsInOrder)
{
    // Components decide from left to right: "2" beats "1.99.99" at the first one. A missing
    // component counts as zero, so "1.5" equals "1.5.0".
    const struct
    {
        const char *a;
        const char *b;
        int expected;
    } cases[] = {
        {"1.10", "1.6", 1}, {"1.6", "1.5.9", 1}, {"1.5.9", "1.5.9", 0}, {"1.5", "1.5.0", 0},
        {"1.5.10", "1.5.9", 1}, {"0.9", "1.0", -1}, {"2", "1.99.99", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(ZVMigration::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
                  c.expected);
        // Swapping the arguments must flip the sign exactly, so results are -1, 0 or 1 and equal
        // versions give 0 both ways.
        EXPECT_EQ(ZVMigration::compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)),
                  -c.expected);
    }
}
