#include "TestSupport.h"
#include "Screenshots.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace zv::test {

QString g_temporaryHome; // set by the test main

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void spinEventLoop(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QString temporaryHome()
{
    return g_temporaryHome;
}

QString makeScratchFolder(const QString &hint)
{
    static int counter = 0;
    QDir home(g_temporaryHome);
    QString name;
    do {
        name = QStringLiteral("%1-%2").arg(hint).arg(++counter);
    } while (home.exists(name));
    home.mkpath(name);
    return home.filePath(name);
}

QString sourcePath(const QString &relative)
{
    return QDir(QStringLiteral(ZV_SOURCE_DIR)).filePath(relative);
}

QString screenshotFolder()
{
    const QString folder = qEnvironmentVariable("ZV_BUILD_DIR", QDir::tempPath())
                           + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

QString systemPython()
{
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStringLiteral("python3");
}

namespace {

// Starts program; when it cannot start, the test fails naming what is missing, not with the bare
// status.
bool startProcess(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.start(program, arguments);
    if (process.waitForStarted(10000))
        return true;
    ADD_FAILURE() << "could not start " << program.toStdString() << " ("
                  << process.errorString().toStdString()
                  << "); ./scripts/install-deps installs every program the tests run";
    return false;
}

// The exit code of a process that has finished, with its output; -1 (and the process killed)
// when it did not finish in time.
int finishProcess(QProcess &process, bool finished, QByteArray *out, QByteArray *err)
{
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int runProcess(const QString &program, const QStringList &arguments, QByteArray *out,
               QByteArray *err, const QByteArray &input, std::chrono::milliseconds timeout)
{
    QProcess process;
    if (!startProcess(process, program, arguments))
        return -1;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    return finishProcess(process, process.waitForFinished(int(timeout.count())), out, err);
}

int runProcessServing(const QString &program, const QStringList &arguments, QByteArray *out,
                      QByteArray *err, std::chrono::milliseconds timeout)
{
    QProcess process;
    if (!startProcess(process, program, arguments))
        return -1;
    process.closeWriteChannel();
    const bool finished
        = waitUntil([&process] { return process.state() == QProcess::NotRunning; }, timeout);
    return finishProcess(process, finished, out, err);
}

} // namespace zv::test
