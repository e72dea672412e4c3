#pragma once

#include <QString>

namespace zv {
class UserDefaults;
}

// Corrects defaults written by older versions; run at every start, after the factory values
// are registered. Corrections of an old version's values apply only while "lastRunVersion"
// names that version, so each is made once: the end of the launch stores this version.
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
    // 1.5.9 or older, whose table layouts and check interval are corrected; nothing stored
    // counts as old.
    bool lastRunVersionIsOld() const;

    zv::UserDefaults *_defaults;
};
