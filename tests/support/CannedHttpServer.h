#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace zv::test {

// A loopback HTTP server for answers no well-behaved server gives: every connection gets the
// same canned bytes, written piece by piece with a pause after each, whatever was asked, and
// is then closed. It serves one connection at a time on a thread of its own until destroyed.
// With KeepOpen a connection instead answers every request the client sends on it, until the
// client closes it. With DropSecondRequest a connection answers its first request and stays
// open, and is closed without an answer once it has read a second one: a kept connection that
// dies after the server read the request.
class CannedHttpServer
{
public:
    struct Piece
    {
        QByteArray bytes;
        std::chrono::milliseconds pauseAfter{0};
    };

    enum class Connections { CloseAfterAnswer, KeepOpen, DropSecondRequest };

    explicit CannedHttpServer(std::vector<Piece> answer,
                              Connections connections = Connections::CloseAfterAnswer);
    explicit CannedHttpServer(const QByteArray &answer,
                              Connections connections = Connections::CloseAfterAnswer)
        : CannedHttpServer(std::vector<Piece>{{answer, {}}}, connections)
    {}
    ~CannedHttpServer();
    CannedHttpServer(const CannedHttpServer &) = delete;
    CannedHttpServer &operator=(const CannedHttpServer &) = delete;

    bool isListening() const { return _port > 0; }
    int port() const { return _port; }
    QUrl url(const QString &path = QStringLiteral("/")) const;
    // Connections answered so far.
    int connections() const { return _connections; }
    // Connections accepted so far (including the one being served).
    int accepted() const { return _accepted; }
    // The head and body of every request received so far, in order.
    QList<QByteArray> requests() const;

private:
    void serve();
    void answer(int socket);
    // Reads one request (head and announced body); false when the client closed first.
    bool readRequest(int socket, QByteArray &pending);
    bool pause(std::chrono::milliseconds duration) const;

    std::vector<Piece> _answer;
    Connections _mode;
    mutable std::mutex _requestsMutex;
    QList<QByteArray> _requests;
    std::atomic<int> _accepted{0};
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _connections{0};
    std::thread _thread;
};

} // namespace zv::test
