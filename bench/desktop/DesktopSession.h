#pragma once

// A desktop of the benchmark's own for real programs: a virtual X server and a private session
// bus, and a watch on what is drawn into the server's top-level windows (X Damage), so that a
// program is timed to its last paint without any code of its own.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

struct xcb_connection_t;

class DesktopSession
{
public:
    using Clock = std::chrono::steady_clock;

    DesktopSession() = default;
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // Starts the X server and the bus, and the watch; false when one of them did not start.
    bool start();
    // The environment of a program on this desktop: DISPLAY and DBUS_SESSION_BUS_ADDRESS set,
    // no Wayland.
    QProcessEnvironment environment() const;
    QString display() const { return _display; }

    // The times of paints into any top-level window since the last clearPaints().
    void clearPaints();
    std::vector<Clock::time_point> paints() const;
    // Waits until something was painted after `since` and nothing more for `quiet`, with the
    // time of the last paint into *lastPaint; false when `limit` passed first.
    bool waitForQuiet(Clock::time_point since, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds limit, Clock::time_point *lastPaint) const;

private:
    void watch();

    QProcess _server;
    QProcess _bus;
    QString _display;
    QString _busAddress;
    xcb_connection_t *_connection = nullptr;
    std::thread _watcher;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::vector<Clock::time_point> _paints;
};
