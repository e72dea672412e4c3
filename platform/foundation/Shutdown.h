#pragma once

#include <functional>

namespace zv {

// Objects that live until the application ends (the controllers made on first use) must go
// while the Qt application object still exists: their widgets cannot outlive it. They
// register their destruction here when they are made; the program's main (and the test
// main) runs the routines, newest first, after the event loop has ended and before the
// application object is destroyed. Main thread only.
void addShutdownRoutine(std::function<void()> routine);

// Runs and forgets every registered routine, newest first; routines registered while it runs
// are run too.
void runShutdownRoutines();

// The one instance of a class made on first use and destroyed by runShutdownRoutines();
// made again when asked for after that (tests run several applications' worth of work in one
// process).
template<class T>
T &sharedInstanceOf()
{
    static T *instance = nullptr;
    if (!instance) {
        instance = new T;
        addShutdownRoutine([] {
            T *gone = instance;
            instance = nullptr;
            delete gone;
        });
    }
    return *instance;
}

} // namespace zv
