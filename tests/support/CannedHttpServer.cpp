#include "CannedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv::test {

CannedHttpServer::CannedHttpServer(std::vector<Piece> answer)
    : _answer(std::move(answer))
{
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listener < 0)
        return;
    const int yes = 1;
    ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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

void CannedHttpServer::serve()
{
    while (!_stop) {
        pollfd waiting{_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int socket = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        answer(socket);
        ::close(socket);
        ++_connections;
    }
}

void CannedHttpServer::answer(int socket)
{
    // Read the request's head (and whatever body came with it), without waiting long.
    QByteArray request;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!_stop && !request.contains("\r\n\r\n") && request.size() < (1 << 20)
           && std::chrono::steady_clock::now() < giveUp) {
        pollfd readable{socket, POLLIN, 0};
        if (::poll(&readable, 1, 20) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, got);
    }
    for (const Piece &piece : _answer) {
        qsizetype sent = 0;
        while (sent < piece.bytes.size()) {
            const ssize_t wrote = ::send(socket, piece.bytes.constData() + sent,
                                         size_t(piece.bytes.size() - sent), MSG_NOSIGNAL);
            if (wrote <= 0 || _stop)
                return; // the client went away
            sent += wrote;
        }
        if (piece.pauseAfter.count() > 0 && !pause(piece.pauseAfter))
            return;
    }
}

} // namespace zv::test
