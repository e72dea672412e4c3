#pragma once

#include <functional>

class QObject;

namespace zv {

// The one thread of the keychain calls. The keyring may have to be unlocked first, and its
// unlock prompt waits for the user: no keychain call runs on the main thread. Calls run in
// the order they were handed over; the thread is made on first use and lives to the end of
// the process (a last write may still run on it at quit).
namespace KeychainThread {

// Runs fn there, later.
void run(std::function<void()> fn);
// Runs work there, later; the function work answers then runs on the main thread, unless
// receiver (an object of the main thread, or null for none) is gone by then.
void runThen(QObject *receiver, std::function<std::function<void()>()> work);
// Runs fn there and waits for it. On the main thread its event loop keeps running meanwhile
// (windows draw, timers fire; user input is held back until the answer is there).
void runAndWait(const std::function<void()> &fn);

} // namespace KeychainThread

} // namespace zv
