/*
 * Holds callbacks in a list and, on request, drains it from the back.
 */
#include "Shutdown.h"

#include <vector>

namespace zv {

namespace {

std::vector<std::function<void()>> &routines()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

void addShutdownRoutine(std::function<void()> routine)
{
    if (routine)
        routines().push_back(std::move(routine));
}

void runShutdownRoutines()
{
    auto &list = routines();
    while (!list.empty()) {
        // Moved out and popped before the call, so a routine may register others while this loop
        // runs.
        std::function<void()> routine = std::move(list.back());
        list.pop_back();
        routine();
    }
}

} // namespace zv
