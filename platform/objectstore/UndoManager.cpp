/*
 * Collects registered actions in one open group and moves it whole onto a stack when the outermost
 * grouping closes. Undo and redo share run(), which takes a group off one stack, plays it
 * backwards and puts what was registered meanwhile onto the other.
 */
#include "UndoManager.h"

#include <utility>

namespace zv {

UndoManager::UndoManager() = default;

UndoManager::~UndoManager() = default;

void UndoManager::beginUndoGrouping()
{
    ++_groupingLevel;
}

void UndoManager::endUndoGrouping()
{
    if (_groupingLevel == 0)
        return;
    // Only the outermost end closes the group: after two begins, the first end lowers the level to
    // 1 and returns.
    if (--_groupingLevel > 0 || _open.isEmpty())
        return;
    Group group = std::exchange(_open, {});
    if (_undoing) {
        push(_redoStack, std::move(group));
        return;
    }
    if (!_redoing)
        _redoStack.clear();
    push(_undoStack, std::move(group));
}

void UndoManager::registerUndo(Action action)
{
    if (!action || _groupingLevel == 0)
        return;
    _open.append(std::move(action));
}

void UndoManager::push(QList<Group> &stack, Group group)
{
    stack.append(std::move(group));
    while (stack.size() > kLevels)
        stack.removeFirst();
}

void UndoManager::run(QList<Group> &from, QList<Group> &to, bool &flag)
{
    if (from.isEmpty() || _groupingLevel > 0)
        return;
    const Group group = from.takeLast();
    flag = true;
    // The actions registered now form the group that reverses this one.
    beginUndoGrouping();
    for (auto action = group.crbegin(); action != group.crend(); ++action)
        (*action)();
    // The level is still raised here, so actions the handler registers join the reversing group.
    if (_ran)
        _ran();
    --_groupingLevel;
    if (!_open.isEmpty())
        push(to, std::exchange(_open, {}));
    flag = false;
}

void UndoManager::undo()
{
    run(_undoStack, _redoStack, _undoing);
}

void UndoManager::redo()
{
    run(_redoStack, _undoStack, _redoing);
}

void UndoManager::removeAllActions()
{
    _undoStack.clear();
    _redoStack.clear();
    _open.clear();
}

} // namespace zv
