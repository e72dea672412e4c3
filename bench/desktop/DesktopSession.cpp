/*
 * Runs a private X display and session bus, and records when programs paint on it. start() brings
 * up the server, the bus and the xcb connection in that order, then leaves the connection to a
 * watcher thread. That thread appends a time to _paints for each large enough damage event, while
 * callers copy, clear or poll the list; _mutex guards it on both sides. Programs belong after a
 * successful start(), because windows created before the root's events are selected are not
 * watched.
 */
#include "DesktopSession.h"

#include <QCoreApplication>
#include <QThread>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The largest rectangle a blinking text cursor repaints.
constexpr uint16_t kCursorWidth = 12;
constexpr uint16_t kCursorHeight = 24;

// The first line a child prints, trimmed (the X server's display number, the bus's address).
QString firstLine(QProcess &process)
{
    QByteArray line;
    // The 20 seconds apply to each wait, not to the whole line. If the child exits or stays silent
    // before a newline, indexOf gives -1, left(-1) is empty, and start() takes the empty result as
    // failure.
    while (!line.contains('\n') && process.waitForReadyRead(20000))
        line += process.readAllStandardOutput();
    return QString::fromUtf8(line.left(line.indexOf('\n')).trimmed());
}

} // namespace

DesktopSession::~DesktopSession()
{
    // The watcher uses the connection, so it is stopped and joined before the disconnect. After a
    // start() that failed early there is no thread to join, and children that never ran are
    // skipped.
    _stop.store(true);
    if (_watcher.joinable())
        _watcher.join();
    if (_connection)
        xcb_disconnect(_connection);
    for (QProcess *process : {&_bus, &_server}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
}

bool DesktopSession::start()
{
    _server.setProcessChannelMode(QProcess::SeparateChannels);
    _server.setStandardErrorFile(QProcess::nullDevice());
    // With -displayfd 1 the server picks a free display itself and prints its number on standard
    // output, so parallel runs don't collide; "99" becomes ":99".
    _server.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1600x1200x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    const QString number = firstLine(_server);
    if (number.isEmpty()) {
        std::fprintf(stderr, "the X server did not start\n");
        return false;
    }
    _display = QLatin1Char(':') + number;
    _bus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    _busAddress = firstLine(_bus);
    if (_busAddress.isEmpty()) {
        std::fprintf(stderr, "the session bus did not start\n");
        return false;
    }

    _connection = xcb_connect(_display.toLocal8Bit().constData(), nullptr);
    // xcb_connect returns an object even on failure, so the error has to be asked for; the
    // destructor releases it in either case.
    if (xcb_connection_has_error(_connection)) {
        std::fprintf(stderr, "no connection to the X server\n");
        return false;
    }
    // Damage expects the client to negotiate a version before its other requests, so this comes
    // before the watcher creates anything.
    xcb_damage_query_version_reply_t *version = xcb_damage_query_version_reply(
        _connection, xcb_damage_query_version(_connection, 1, 1), nullptr);
    if (!version) {
        std::fprintf(stderr, "the X server has no Damage extension\n");
        return false;
    }
    std::free(version);
    // New top-level windows are announced on the root.
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(_connection);
    // Started last, so that every failing return above leaves no thread behind.
    _watcher = std::thread([this] { watch(); });
    return true;
}

QProcessEnvironment DesktopSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), _display);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _busAddress);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // An inherited platform choice could keep a Qt program from drawing on this X server.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

void DesktopSession::watch()
{
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(_connection, &xcb_damage_id);
    // Extension events have no fixed number; the server assigns the base at run time.
    const uint8_t damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;
    pollfd descriptor{xcb_get_file_descriptor(_connection), POLLIN, 0};
    while (!_stop.load()) {
        // The timeout bounds how long a set _stop goes unnoticed, and also picks up events xcb has
        // already read into its queue, for which the socket no longer signals.
        poll(&descriptor, 1, 20);
        while (xcb_generic_event_t *event = xcb_poll_for_event(_connection)) {
            // The top bit only marks events sent by another client.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                // Every window made on the root: its drawing is reported, rectangle by
                // rectangle, until it is destroyed.
                auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                xcb_damage_create(_connection, xcb_generate_id(_connection), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                xcb_flush(_connection);
            } else if (type == damageNotify) {
                auto *damaged = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                // A text field's blinking cursor (a rectangle of a few pixels, twice a second)
                // is no work of the program's.
                if (damaged->area.width > kCursorWidth || damaged->area.height > kCursorHeight) {
                    const std::lock_guard<std::mutex> lock(_mutex);
                    _paints.push_back(Clock::now());
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(_connection))
            return;
    }
}

void DesktopSession::clearPaints()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    _paints.clear();
}

std::vector<DesktopSession::Clock::time_point> DesktopSession::paints() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _paints;
}

bool DesktopSession::waitForQuiet(Clock::time_point since, std::chrono::milliseconds quiet,
                                  std::chrono::milliseconds limit,
                                  Clock::time_point *lastPaint) const
{
    // Counted from `since`, not from the call: with a limit of 5 s and `since` 2 s ago, 3 s
    // remain.
    const Clock::time_point deadline = since + limit;
    while (Clock::now() < deadline) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
        Clock::time_point last{};
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            if (!_paints.empty())
                last = _paints.back();
        }
        // With no paints `last` stays at the clock's epoch and fails the first test. A paint at
        // 150 ms with a quiet of 200 ms returns at about 350 ms; a later paint restarts the wait.
        if (last > since && Clock::now() - last >= quiet) {
            *lastPaint = last;
            return true;
        }
    }
    return false;
}
