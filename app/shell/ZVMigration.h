#pragma once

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

private:
    zv::UserDefaults *_defaults;
};
