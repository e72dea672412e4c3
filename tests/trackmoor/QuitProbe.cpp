// Quits the application while store requests are in flight, the way the application does: the
// event loop ends, every queue is cancelled and drained, waiting main-thread calls are released.
// Usage: trackmoor_quit_probe <slow list URL> <list URL>. Exits 0 when it got through.

#include "ZVAccessor.h"

#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

class Delegate : public QObject, public ZVAccessorDelegate
{
public:
    void requestDidFinish(ZVAccessor *, const QVariant &, const QString &) override { ++finished; }
    void requestDidFail(ZVAccessor *, const zv::Error &, const QString &) override { ++failed; }
    int finished = 0;
    int failed = 0;
};

class ListAccessor : public ZVAccessor
{
public:
    explicit ListAccessor(ZVAccessorDelegate *delegate)
        : ZVAccessor(delegate, true, true)
    {
        registerHandler(QStringLiteral("handleList"), [this] { handleResult(QVariantList{}); });
    }
    void fetch(const QString &url)
    {
        setRequestInContext(createRequestForURL(url, false), QStringLiteral("handleList"),
                            QStringLiteral("list"), 6002);
        startOperation();
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <slow URL> <list URL>\n", argv[0]);
        return 2;
    }
    Delegate delegate;
    // One request whose answer is far off, one whose worker waits on the main thread to take a
    // page while the main thread has stopped serving its event loop.
    auto slow = std::make_shared<ListAccessor>(&delegate);
    slow->fetch(QString::fromLocal8Bit(argv[1]));
    auto list = std::make_shared<ListAccessor>(&delegate);
    list->fetch(QString::fromLocal8Bit(argv[2]));

    QTimer::singleShot(300, &app, &QCoreApplication::quit);
    app.exec();
    // The event loop is over; the list's page arrives meanwhile and its worker waits for the
    // main thread.
    QThread::msleep(500);

    zv::OperationQueue::cancelAndDrainAllQueues();
    zv::shutdownMainThreadCalls();
    const bool finished = slow->isFinished() && list->isFinished();
    std::printf("finished=%d delivered=%d failed=%d\n", int(finished), delegate.finished,
                delegate.failed);
    return finished ? 0 : 1;
}
