#pragma once

#include <QString>

class QWidget;

// The Edit menu's standard commands ("undo:", "redo:", "cut:", "copy:", "paste:",
// "selectAll:") as the focused text field or list takes them itself: line and text edits edit
// their text (a password field copies nothing), lists select all their rows. What the focus
// does not take goes along the responder chain (the item tables copy their items, the
// application controller undoes the store's edits).
namespace ZVEditCommands {

// Whether the focus widget takes the action; *enabled (when given) whether it can now.
bool takes(const QString &action, QWidget *focus, bool *enabled = nullptr);
// Performs it there; false when the focus widget does not take it.
bool perform(const QString &action, QWidget *focus);

} // namespace ZVEditCommands
