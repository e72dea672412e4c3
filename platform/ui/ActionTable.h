#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <initializer_list>
#include <utility>

namespace zv {

// A responder's own actions, each named once with the member of class T that performs it
// (given the action's sender), so that respondsToAction and performAction read one table.
template<class T>
class ActionTable
{
public:
    using Handler = void (T::*)(QObject *sender);

    ActionTable(std::initializer_list<std::pair<QString, Handler>> entries)
        : _entries(entries)
    {}

    bool contains(const QString &action) const { return handler(action) != nullptr; }

    // Performs the action on target; false, doing nothing, for an action not in the table.
    bool perform(T &target, const QString &action, QObject *sender) const
    {
        const Handler *found = handler(action);
        if (!found)
            return false;
        (target.*(*found))(sender);
        return true;
    }

private:
    const Handler *handler(const QString &action) const
    {
        for (const std::pair<QString, Handler> &entry : _entries) {
            if (entry.first == action)
                return &entry.second;
        }
        return nullptr;
    }

    QList<std::pair<QString, Handler>> _entries;
};

} // namespace zv
