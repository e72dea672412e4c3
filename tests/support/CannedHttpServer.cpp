/*
 * Runs a small server that reads requests and replies with prepared bytes. The constructor opens
 * the listening socket and starts a thread, which accepts a connection and then alternates between
 * reading a request and sending the pieces. Waits are cut into short steps so that the thread soon
 * sees the stop flag set by the destructor. The recorded requests are shared with callers under a
 * mutex, the counters as atomics.
 */
#include "CannedHttpServer.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv::test {

CannedHttpServer::CannedHttpServer(std::vector<Piece> answer, Connections connections)
    : _answer(std::move(answer))
    , _mode(connections)
{
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A failed setup leaves the port at 0 and starts no thread, so isListening() tells the caller.
    if (_listener < 0)
        return;
    const int yes = 1;
    ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname() below reads back which one.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(_listener, 8) != 0
        || ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(_listener);
        _listener = -1;
        return;
    }
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { serve(); });
}

CannedHttpServer::~CannedHttpServer()
{
    // The order matters: the thread polls the listener until it sees the flag, so the socket is
    // closed only after the join.
    _stop = true;
    if (_thread.joinable())
        _thread.join();
    if (_listener >= 0)
        ::close(_listener);
}

QUrl CannedHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path));
}

bool CannedHttpServer::pause(std::chrono::milliseconds duration) const
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        if (_stop)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !_stop;
}

QList<QByteArray> CannedHttpServer::requests() const
{
    std::lock_guard lock(_requestsMutex);
    return _requests;
}

void CannedHttpServer::serve()
{
    while (!_stop) {
        pollfd waiting{_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int socket = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // Counted before the answer, while _connections follows after the close, so the two differ
        // by one during a connection.
        ++_accepted;
        answer(socket);
        ::close(socket);
        ++_connections;
    }
}

// Bytes that arrive beyond the end of one request stay in pending and start the next one.
bool CannedHttpServer::readRequest(int socket, QByteArray &pending)
{
    // The head, then as much body as its Content-Length announces. A closing server answers
    // whatever came within a few seconds; a kept connection waits for the next request.
    const bool keepOpen = _mode != Connections::CloseAfterAnswer;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    qsizetype needed = -1;
    for (;;) {
        const qsizetype headEnd = needed < 0 ? pending.indexOf("\r\n\r\n") : -1;
        if (headEnd >= 0) {
            const QByteArray head = pending.left(headEnd).toLower();
            const qsizetype field = head.indexOf("\r\ncontent-length:");
            // Adding 2 skips the line break that the match itself begins with. When this is the
            // last header line there is no further break, and -1 makes mid() take the rest.
            const qsizetype lineEnd = field < 0 ? -1 : head.indexOf("\r\n", field + 2);
            const qsizetype valueStart = field + qsizetype(sizeof "\r\ncontent-length:") - 1;
            const qsizetype length
                = field < 0 ? 0
                            : head.mid(valueStart, lineEnd < 0 ? -1 : lineEnd - valueStart)
                                  .trimmed()
                                  .toLongLong();
            // For a head of 60 bytes and a length of 5 this is 60 + 4 + 5 = 69, the 4 being the
            // blank line's bytes.
            needed = headEnd + 4 + length;
        }
        if (needed >= 0 && pending.size() >= needed)
            break;
        if (_stop || pending.size() >= (1 << 20)
            || (!keepOpen && std::chrono::steady_clock::now() >= giveUp))
            break;
        pollfd readable{socket, POLLIN, 0};
        if (::poll(&readable, 1, 20) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        pending.append(buffer, got);
    }
    // A request cut off by the time or size limit is recorded as far as it came.
    const qsizetype taken = needed >= 0 ? std::min(needed, pending.size()) : pending.size();
    {
        std::lock_guard lock(_requestsMutex);
        _requests.append(pending.left(taken));
    }
    pending.remove(0, taken);
    return !_stop;
}

void CannedHttpServer::answer(int socket)
{
    QByteArray pending;
    for (int served = 0;; ++served) {
        if (!readRequest(socket, pending))
            return;
        // readRequest() has already recorded this second request, so requests() lists it although
        // it gets no answer.
        if (_mode == Connections::DropSecondRequest && served > 0)
            return;
        for (const Piece &piece : _answer) {
            qsizetype sent = 0;
            while (sent < piece.bytes.size()) {
                // send() may take only part of the bytes, so the loop goes on from sent.
                // MSG_NOSIGNAL turns a closed client into an error instead of a signal that would
                // end the process.
                const ssize_t wrote = ::send(socket, piece.bytes.constData() + sent,
                                             size_t(piece.bytes.size() - sent), MSG_NOSIGNAL);
                if (wrote <= 0 || _stop)
                    return; // the client went away
                sent += wrote;
            }
            if (piece.pauseAfter.count() > 0 && !pause(piece.pauseAfter))
                return;
        }
        if (_mode == Connections::CloseAfterAnswer)
            return;
    }
}

} // namespace zv::test
