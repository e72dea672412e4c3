#pragma once

// Starts the sample store for a benchmark on a port of its own; it exits when the benchmark
// closes its standard input.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

// The store's address ("http://127.0.0.1:<port>"), or an empty text when it did not start.
// extraArguments go to the store (for example "--tracks", "100000").
inline QString startBenchSampleStore(QProcess &store, const QStringList &extraArguments = {})
{
    store.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    store.start(QStringLiteral("/usr/bin/python3"),
                QStringList{QStringLiteral(ZV_SOURCE_DIR "/tools/sample-store/sample_store.py"),
                            QStringLiteral("--port"), QStringLiteral("0"),
                            QStringLiteral("--exit-on-stdin-close")}
                    + extraArguments);
    int port = 0;
    while (port == 0 && store.waitForReadyRead(120000)) {
        const QByteArray line = store.readLine().trimmed();
        if (line.startsWith("PORT "))
            port = line.mid(5).toInt();
    }
    if (port == 0) {
        std::fprintf(stderr, "the sample store did not start\n");
        return {};
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

inline void stopBenchSampleStore(QProcess &store)
{
    store.closeWriteChannel();
    store.waitForFinished(5000);
}
