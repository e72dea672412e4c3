#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace zv::test {

// Runs the main event loop until condition() holds; false (and a test failure
// recorded by the caller's ASSERT/EXPECT) when the time-out passes first.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Spins the event loop for the given time (for "nothing else happens" checks).
void spinEventLoop(std::chrono::milliseconds duration);

// The temporary home of this test binary: XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_CACHE_HOME point below it; removed when the binary ends.
QString temporaryHome();

// A fresh empty folder below temporaryHome() for one test.
QString makeScratchFolder(const QString &hint = QStringLiteral("scratch"));

// Path of a file in the source tree (for fixtures and tools).
QString sourcePath(const QString &relative);

// Debian's Python, which has the standard modules the tests rely on.
QString systemPython();

// Runs a program; returns its exit code (-1 when it could not start or timed out)
// and fills stdout/stderr when asked. A program that cannot be started (not installed) also
// fails the running test with a message naming it.
int runProcess(const QString &program, const QStringList &arguments, QByteArray *out = nullptr,
               QByteArray *err = nullptr, const QByteArray &input = {},
               std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The same while this thread's event loop keeps turning, so that a program calling back into
// this process (over the session bus) is answered meanwhile.
int runProcessServing(const QString &program, const QStringList &arguments,
                      QByteArray *out = nullptr, QByteArray *err = nullptr,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace zv::test

#define ZV_WAIT_UNTIL(cond) ASSERT_TRUE(zv::test::waitUntil([&] { return bool(cond); })) << #cond
#define ZV_WAIT_UNTIL_FOR(cond, ms) \
    ASSERT_TRUE(zv::test::waitUntil([&] { return bool(cond); }, std::chrono::milliseconds(ms))) \
        << #cond
