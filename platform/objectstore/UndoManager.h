#pragma once

#include <QList>

#include <functional>

namespace zv {

// Records how to reverse changes, in groups, and reverses them: undo() runs the last group's
// actions in the opposite order of their registration, redo() the actions those registered
// while they ran. An action registered while undoing goes to the redo group being made, one
// registered while redoing to the undo group; any other registration makes the redo stack
// empty. Actions are registered inside a group (beginUndoGrouping() to endUndoGrouping(),
// nested groups belong to the outermost); a group that registered nothing is dropped. At most
// 100 groups are kept (the oldest go first). Main thread only, like its context.
class UndoManager
{
public:
    using Action = std::function<void()>;

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager &) = delete;
    UndoManager &operator=(const UndoManager &) = delete;

    void beginUndoGrouping();
    void endUndoGrouping();

    // Adds the action to the group open now (ignored without one).
    void registerUndo(Action action);

    bool canUndo() const { return !_undoStack.isEmpty() && _groupingLevel == 0; }
    bool canRedo() const { return !_redoStack.isEmpty() && _groupingLevel == 0; }
    void undo();
    void redo();
    bool isUndoing() const { return _undoing; }
    bool isRedoing() const { return _redoing; }

    // Called after an undo's or redo's actions ran, while isUndoing() or isRedoing() still
    // holds (a context posts its change notice there, so observers can tell).
    void setActionsRanHandler(std::function<void()> handler) { _ran = std::move(handler); }

    void removeAllActions();

private:
    using Group = QList<Action>;
    void run(QList<Group> &from, QList<Group> &to, bool &flag);
    void push(QList<Group> &stack, Group group);

    QList<Group> _undoStack;
    QList<Group> _redoStack;
    Group _open;
    std::function<void()> _ran;
    int _groupingLevel = 0;
    static constexpr int kLevels = 100;
    bool _undoing = false;
    bool _redoing = false;
};

} // namespace zv
