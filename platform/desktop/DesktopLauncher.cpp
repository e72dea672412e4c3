#include "DesktopLauncher.h"

#include "DesktopLogging.h"

#include <QProcess>
#include <QSet>

#include <memory>
#include <utility>

namespace zv::DesktopLauncher {

namespace {

// The helpers still running. A QProcess that is destroyed kills its program, so each lives
// until its program has ended; those still running at quit stay reachable from here.
QSet<QProcess *> &running()
{
    static auto *processes = new QSet<QProcess *>;
    return *processes;
}

} // namespace

void run(const QString &program, const QStringList &arguments, Done done)
{
    auto *process = new QProcess;
    running().insert(process);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto pending = std::make_shared<Done>(std::move(done));
    const auto finish = [process, pending, program](bool ok, const QString &why) {
        if (!ok)
            qCInfo(lcDesktop).noquote() << QStringLiteral("%1 failed: %2").arg(program, why);
        running().remove(process);
        process->deleteLater();
        const Done tell = std::exchange(*pending, nullptr);
        if (tell)
            tell(ok);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, finish](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             finish(false, process->errorString());
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [finish](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit)
                             finish(false, QStringLiteral("ended by a signal"));
                         else
                             finish(code == 0, QStringLiteral("status %1").arg(code));
                     });
    process->start();
}

void openURL(const QUrl &url, Done done, const QString &program)
{
    // One argument, never a shell: the URL cannot become a command.
    run(program, {url.toString(QUrl::FullyEncoded)}, std::move(done));
}

} // namespace zv::DesktopLauncher
