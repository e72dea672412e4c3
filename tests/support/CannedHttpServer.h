#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zv::test {

// A loopback HTTP server for answers no well-behaved server gives: every connection gets the
// same canned bytes, written piece by piece with a pause after each, whatever was asked, and
// is then closed. It serves one connection at a time on a thread of its own until destroyed.
class CannedHttpServer
{
public:
    struct Piece
    {
        QByteArray bytes;
        std::chrono::milliseconds pauseAfter{0};
    };

    explicit CannedHttpServer(std::vector<Piece> answer);
    explicit CannedHttpServer(const QByteArray &answer)
        : CannedHttpServer(std::vector<Piece>{{answer, {}}})
    {}
    ~CannedHttpServer();
    CannedHttpServer(const CannedHttpServer &) = delete;
    CannedHttpServer &operator=(const CannedHttpServer &) = delete;

    bool isListening() const { return _port > 0; }
    int port() const { return _port; }
    QUrl url(const QString &path = QStringLiteral("/")) const;
    // Connections answered so far.
    int connections() const { return _connections; }

private:
    void serve();
    void answer(int socket);
    bool pause(std::chrono::milliseconds duration) const;

    std::vector<Piece> _answer;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _connections{0};
    std::thread _thread;
};

} // namespace zv::test
