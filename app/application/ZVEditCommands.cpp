/*
 * Decides whether the focused widget handles a standard edit action itself, and runs it there.
 * takes() turns the action's name into a command, finds the kind of widget by casts and asks
 * whether the command can run now. perform() goes through takes() first, so what runs follows the
 * same test as what is shown enabled. There are three outcomes: not taken, taken but unable to run
 * now, and taken and run. No state is kept between calls beyond the fixed table of names.
 */
#include "ZVEditCommands.h"
#include "ZVActions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// None stands for every action that is not in the table below, which lets the callers refuse it
// with one comparison.
enum class Command { None, Undo, Redo, Cut, Copy, Paste, SelectAll };

Command commandFor(const QString &action)
{
    static const QHash<QString, Command> commands{
        {zv::actions::undo, Command::Undo},   {zv::actions::redo, Command::Redo},
        {zv::actions::cut, Command::Cut},     {zv::actions::copy, Command::Copy},
        {zv::actions::paste, Command::Paste}, {zv::actions::selectAll, Command::SelectAll},
    };
    return commands.value(action, Command::None);
}

bool clipboardHasText()
{
    // The clipboard may have no data object at all, hence the null check before asking for text.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Line edits: whether the command can run now.
bool lineEditCan(const QLineEdit &field, Command command)
{
    // Every echo mode but Normal counts as hidden, so it covers fields that show nothing as well
    // as those that show dots. It stops Cut and Copy only; Paste and Select All still work.
    const bool hidden = field.echoMode() != QLineEdit::Normal;
    switch (command) {
    case Command::Undo:
        return field.isUndoAvailable();
    case Command::Redo:
        return field.isRedoAvailable();
    case Command::Cut:
        return !hidden && !field.isReadOnly() && field.hasSelectedText();
    case Command::Copy:
        return !hidden && field.hasSelectedText();
    case Command::Paste:
        return !field.isReadOnly() && clipboardHasText();
    case Command::SelectAll:
        return !field.text().isEmpty();
    case Command::None:
        break;
    }
    return false;
}

// Text edits of both kinds, which share these calls.
template<class Edit>
bool textEditCan(const Edit &edit, Command command)
{
    // Copy needs just the selection and so works in a read-only view, while Cut also changes the
    // text and needs a writable one.
    const bool selected = edit.textCursor().hasSelection();
    switch (command) {
    case Command::Undo:
        return edit.document()->isUndoAvailable() && !edit.isReadOnly();
    case Command::Redo:
        return edit.document()->isRedoAvailable() && !edit.isReadOnly();
    case Command::Cut:
        return selected && !edit.isReadOnly();
    case Command::Copy:
        return selected;
    case Command::Paste:
        return !edit.isReadOnly() && clipboardHasText();
    case Command::SelectAll:
        return !edit.document()->isEmpty();
    case Command::None:
        break;
    }
    return false;
}

// Runs the command on a line edit or a text edit of either kind, which all have these calls.
template<class Edit>
void run(Edit &edit, Command command)
{
    // Checks nothing itself: perform() calls it only after takes() has reported the command as
    // able to run.
    switch (command) {
    case Command::Undo: edit.undo(); break;
    case Command::Redo: edit.redo(); break;
    case Command::Cut: edit.cut(); break;
    case Command::Copy: edit.copy(); break;
    case Command::Paste: edit.paste(); break;
    case Command::SelectAll: edit.selectAll(); break;
    case Command::None: break;
    }
}

} // namespace

namespace ZVEditCommands {

bool takes(const QString &action, QWidget *focus, bool *enabled)
{
    const Command command = commandFor(action);
    // Returns before *enabled is written, as does a widget of no known kind, so callers must not
    // read it after false.
    if (command == Command::None || !focus)
        return false;
    bool can = false;
    // QPlainTextEdit does not derive from QTextEdit, so it has its own branch. A list takes Select
    // All only; its other commands end in the last branch as not taken. Rows are counted under the
    // root index the list shows: three rows with extended selection give enabled, while no rows or
    // single selection give taken but disabled.
    if (auto *field = qobject_cast<QLineEdit *>(focus))
        can = lineEditCan(*field, command);
    else if (auto *edit = qobject_cast<QTextEdit *>(focus))
        can = textEditCan(*edit, command);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        can = textEditCan(*plain, command);
    else if (auto *list = qobject_cast<QAbstractItemView *>(focus); list && command == Command::SelectAll)
        can = list->model() && list->model()->rowCount(list->rootIndex()) > 0
              && (list->selectionMode() == QAbstractItemView::ExtendedSelection
                  || list->selectionMode() == QAbstractItemView::MultiSelection);
    else
        return false;
    if (enabled)
        *enabled = can;
    return true;
}

bool perform(const QString &action, QWidget *focus)
{
    bool enabled = false;
    if (!takes(action, focus, &enabled))
        return false;
    // A command that cannot run now still counts as taken, so the caller does not offer it to
    // anyone else: Copy in a field without a selection ends here.
    if (!enabled)
        return true;
    const Command command = commandFor(action);
    // The casts follow the order in takes(). The list branch needs no look at the command, since
    // takes() lets a list through for Select All alone.
    if (auto *field = qobject_cast<QLineEdit *>(focus))
        run(*field, command);
    else if (auto *edit = qobject_cast<QTextEdit *>(focus))
        run(*edit, command);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        run(*plain, command);
    else if (auto *list = qobject_cast<QAbstractItemView *>(focus))
        list->selectAll();
    return true;
}

} // namespace ZVEditCommands
