#pragma once

#include <QFlags>

class QMenu;
class ZVTableView;

// The entries every item list's row menu begins with, for the rows it was opened on: Play,
// Add to Playlist, Show Info, Copy and Copy Link, sent to the table as its actions (so that a
// table that plays or shows its rows its own way keeps doing so), and "Add to Crate" with one
// entry per crate (the crate service's entries, for the first selected item); a chosen
// crate takes every selected item, each under the crate rules; on request, Delete, sent to the
// table as removeSelectedItems: (its delegate deletes the rows). Main thread only.
namespace ZVItemMenuEntries {

enum Entry {
    Play = 0x1,
    AddToPlaylist = 0x2,
    ShowInfo = 0x4,
    Copy = 0x8,
    CopyLink = 0x10,
    AddToCrate = 0x20,
    All = 0x3f,
    // Not among All: only a list whose rows the user may delete offers it.
    Remove = 0x40,
};
Q_DECLARE_FLAGS(Entries, Entry)

inline Entries allBut(Entry left)
{
    return Entries(All) & ~Entries(left);
}

// Puts the entries, then a separator, before the menu's own entries.
void prepend(QMenu *menu, ZVTableView *table, Entries entries = All);

} // namespace ZVItemMenuEntries

Q_DECLARE_OPERATORS_FOR_FLAGS(ZVItemMenuEntries::Entries)
