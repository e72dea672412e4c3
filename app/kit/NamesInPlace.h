#pragma once

#include <QString>

class QAction;

// Names users give (crates) and names from the store (artists, labels) in the places that
// have no room for a very long one.

// The widest a name is drawn in a menu item, in pixels of the menu's font.
inline constexpr int kMenuNameWidth = 360;

// Sets the item's title: the format's "%1" filled with the name, elided in the middle to
// kMenuNameWidth, shown as it stands (an ampersand is no mnemonic mark). An elided name puts
// the whole title in the item's tool tip (its menu shows tool tips when asked to,
// QMenu::setToolTipsVisible).
void zvSetMenuItemName(QAction *item, const QString &format, const QString &name);
// The whole title of an item whose name zvSetMenuItemName elided; empty for the others.
QString zvWholeMenuItemTitle(const QAction *item);

// The longest beginning of the text whose UTF-8 form has at most that many bytes; a
// character (a surrogate pair too) is kept whole or left out.
QString zvTextWithinBytes(const QString &text, qsizetype maxBytes);

// The file name "<name>.<suffix>" that fits the file system's limit of 255 bytes (UTF-8):
// the name is cut, never within a character, so that the suffix stays.
QString zvFileNameWithinLimit(const QString &name, const QString &suffix);
