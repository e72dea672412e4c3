// Transfers one file as the download engine does and waits to be killed in the middle: it
// prints "part=<path>" once the temporary file holds bytes, then keeps transferring.
// Usage: downloads_kill_probe <file URL> <folder ending in "/"> <file size>. Exits 1 when the
// transfer ends first.

#include "ZVURLDownload.h"
#include "ZVDownloader.h"

#include "ZVDownload.h"
#include "foundation/OperationQueue.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <file URL> <folder> <file size>\n", argv[0]);
        return 2;
    }
    auto download = std::make_shared<ZVDownload>();
    download->setIdentifier(1);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const qint64 size = QByteArray(argv[3]).toLongLong();
    QString part;
    bool told = false;
    ZVURLDownload::Events events;
    events.didCreateDestination = [&](const QString &path, qint64) { part = path; };
    events.didReceiveData = [&](qint64 received) {
        if (told || received <= 0 || part.isEmpty())
            return;
        told = true;
        std::printf("part=%s\n", QFile::encodeName(part).constData());
        std::fflush(stdout);
    };
    events.didFinish = [&](const QString &) { app.exit(1); };
    events.didFail = [&](const zv::Error &error, bool) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(error.localizedDescription()));
        app.exit(1);
    };
    auto transfer = std::make_shared<ZVURLDownload>(
        download, zv::HttpRequest(QUrl(QString::fromLocal8Bit(argv[1]))), folder, std::nullopt,
        QString(), size, &app, events);
    ZVDownloader::downloadsQueue().addOperation(transfer);
    const int code = app.exec();
    zv::OperationQueue::cancelAndDrainAllQueues();
    return code;
}
