#pragma once

#include <QString>

namespace zv {
class UserDefaults;
}

// Corrects defaults written by older versions; run once at start, after the factory
// values are registered.
class ZVMigration
{
public:
    // The defaults to correct; the standard ones unless given (not owned).
    explicit ZVMigration(zv::UserDefaults *defaults = nullptr);

    void migrate();
    // Removes the saved table layouts (every user default whose key begins with "NSTableView").
    void clearTableDefaults();

    // Compares two version texts component by component ("1.10" is newer than "1.6"; missing
    // components count as 0): -1, 0 or 1.
    static int compareVersions(const QString &a, const QString &b);

private:
    // Whether "lastRunVersion" (the version text, or an old version's dot-less number) names
    // a version that saved the old table layouts; nothing stored counts as old.
    bool lastRunVersionHasOldTables() const;

    zv::UserDefaults *_defaults;
};
