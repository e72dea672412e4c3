// What the start-up benchmark times: this program starts Zarvel as the application does and
// prints "READY" once the main window is on screen with the source list filled from the
// store's configuration and genre list (argument 1: the store's address; the benchmark puts
// the same settings in the settings file beforehand, so that setting them here writes nothing).
#include "AppController.h"
#include "ZVMainWindow.h"

#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QWindow>

#include <cstdio>

namespace {

void waitUntil(const std::function<bool()> &condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

bool isExposed(QWidget *window)
{
    return window->windowHandle() && window->windowHandle()->isExposed();
}

void ready()
{
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();

    QApplication::setApplicationName(QStringLiteral("Zarvel"));
    QApplication::setOrganizationName(QStringLiteral("Zarvel"));
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    defaults.setString(arguments.value(1), QStringLiteral("defaultUrl"));
    defaults.setString(arguments.value(1), QStringLiteral("apiUrl"));
    defaults.setBool(true, QStringLiteral("userHasAgreedLicense"));
    defaults.setBool(true, QStringLiteral("hasSeenWelcome"));

    AppController::initialize();
    {
        AppController controller;
        bool loaded = false;
        zv::NotificationCenter::defaultCenter().addObserver(
            ZVConfigurationLoadedNotification, nullptr, &controller,
            [&](const zv::Notification &) { loaded = true; });
        controller.launch();
        // Without a window manager the window may not become active by itself.
        controller.mainWindowDidBecomeKey();
        waitUntil([&] { return loaded && isExposed(controller.mainWindow()); });
        // The rows are drawn at the next paint.
        QCoreApplication::processEvents();
        ready();
    }
    zv::OperationQueue::cancelAndDrainAllQueues();
    zv::shutdownMainThreadCalls();
    return 0;
}
