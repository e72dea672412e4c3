// Zarvel: the application's entry point. One instance runs per user session; a later launch
// hands its arguments to it and exits.
#include "AppController.h"

#include "desktop/SingleInstance.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/Shutdown.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarvel"));
    QApplication::setOrganizationName(QStringLiteral("Zarvel"));
    QApplication::setDesktopFileName(QStringLiteral("com.quillfen.zarvel"));
    // Quitting is decided by the application controller, not by the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments().mid(1);
    zv::SingleInstance instance;
    if (instance.start() == zv::SingleInstance::AlreadyRunning)
        return instance.handOff(arguments);

    int status = 0;
    {
        AppController::initialize();
        AppController controller;
        QObject::connect(&instance, &zv::SingleInstance::urlsReceived, &controller,
                         &AppController::openURLs);
        QObject::connect(&instance, &zv::SingleInstance::filesReceived, &controller,
                         &AppController::openFiles);
        QObject::connect(&instance, &zv::SingleInstance::activationRequested, &controller,
                         [&controller] { controller.applicationShouldHandleReopen(false); });
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &controller,
                         [&controller](QSessionManager &) { controller.applicationWillTerminate(); });

        controller.awakeFromNib();
        if (controller.applicationWillFinishLaunching()) {
            controller.applicationFinishedLaunching();
            QStringList urls;
            QStringList files;
            zv::SingleInstance::classifyArguments(arguments, &urls, &files);
            if (!files.isEmpty())
                controller.openFiles(files);
            if (!urls.isEmpty())
                controller.openURLs(urls);
            status = QApplication::exec();
            // The event loop ended without the quit path (the session ended): save anyway.
            controller.applicationWillTerminate();
        }
        // No request may outlive the objects it reports to, and no worker may stay blocked on
        // the main thread.
        zv::OperationQueue::cancelAndDrainAllQueues();
        zv::shutdownMainThreadCalls();
        zv::runShutdownRoutines();
    }
    zv::runShutdownRoutines();
    return status;
}
