// What the start-up benchmark times: this program starts Zarvel as the application does (the
// same steps as its main(), without the single instance on the session bus) and prints "READY"
// once the main window is on screen with the source list filled from the store's
// configuration and genre list (argument 1: the store's address; the benchmark puts the same
// settings in the settings file beforehand, so that setting them here writes nothing).
#include "AppController.h"
#include "ImageNamed.h"
#include "PrerenderedImages.h"
#include "StartupDeferral.h"
#include "ZVMainWindow.h"

#include "desktop/WebEngineSetup.h"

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
    zvPreloadFontConfiguration();
    zv::prepareWebEngineBeforeApplication(zv::WebEngineContext::OnFirstView);
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    zvUsePrerenderedImages(zvPrerenderedImages, zvPrerenderedImagesEnd - zvPrerenderedImages);
    zvPreloadImageFormats();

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
        zvBuildAndLaunch(controller);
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
