// Zarvel: the application's entry point. One instance runs per user session; a later launch
// hands its arguments to it and exits.
#include "AppController.h"
#include "ApplicationLogging.h"
#include "ImageNamed.h"
#include "PrerenderedImages.h"
#include "StartupDeferral.h"
#include "ZVBrowserController.h"
#include "ZVWebViews.h"

#include "desktop/SingleInstance.h"
#include "desktop/WebEngineSetup.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long quitting waits for background work to end once it is cancelled.
constexpr std::chrono::milliseconds kQuitDrainLimit{5000};

// SIGTERM and SIGINT end the run like the session's end: the changes are saved, no question
// is asked. The handler only writes a byte; the event loop does the rest.
int s_signalSockets[2] = {-1, -1};

void handleTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_signalSockets[0], &byte, 1);
}

void installTerminationSignals(QObject *receiver, const std::function<void()> &onSignal)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_signalSockets) != 0)
        return;
    auto *notifier = new QSocketNotifier(s_signalSockets[1], QSocketNotifier::Read, receiver);
    QObject::connect(notifier, &QSocketNotifier::activated, receiver, [onSignal] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(s_signalSockets[1], &byte, 1);
        onSignal();
    });
    struct sigaction action = {};
    action.sa_handler = handleTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// The C library allocator's policy for the whole process: the only place that tunes it. The
// rows that show its figures are bench_desktop's "memory: anonymous memory of the tree after
// closing the 10 pages" and its start-up row.
//
// At most 32 heaps, set before any thread starts. A thread that finds its heap's lock taken
// gets a heap of its own (up to eight per processor), kept with its free memory after the
// thread ends: the pages' bursts of workers left about fifty. The start-up uses nine and the
// search page was no slower at 12, while four made the start-up 7-16% slower. The number does
// not change what closed pages leave: with 2, 4, 8 and 32 heaps the tree kept 13.3, 12.9, 12.6
// and 13.1 MB of anonymous memory after closing the ten pages (one run each).
void setAllocatorPolicy()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 32);
#endif
}

// While closed pages' memory goes back (from a run of tab closes until the idle workers have
// ended, ZVBrowserController), heaps keep no reserve at their top and give back any free top
// over 32 KB: a thread's heap shrinks only at its top, when a block of it is freed, so that what
// the closed pages, the model cache's sweep and the ending workers free is given back as it is
// freed. Without it the tree kept 13.9 MB instead of 12.8 after closing the pages (2.18 times
// its start-up instead of 2.01; medians of 7 runs). Otherwise glibc's 128 KB apply, so that page
// loads do not grow and shrink the heaps at every few blocks: keeping the small tops for the
// whole run made the start-up 5-12% slower (medians of 11 and 21 alternating runs).
void keepSmallHeapTops(bool small)
{
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, small ? 0 : 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, small ? 32 * 1024 : 128 * 1024);
#else
    Q_UNUSED(small);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    setAllocatorPolicy();
    ZVBrowserController::setFreedMemoryPolicy(keepSmallHeapTops);
    // Read while the application connects to the display and the window is built, which then
    // measures its first text without reading them itself.
    zvPreloadFontConfiguration();
    // The web views' shared context is made when the first one is (ZVWebViews), not at start.
    zv::prepareWebEngineBeforeApplication(zv::WebEngineContext::OnFirstView);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarvel"));
    QApplication::setOrganizationName(QStringLiteral("Zarvel"));
    QApplication::setDesktopFileName(QStringLiteral("com.quillfen.zarvel"));
    // Quitting is decided by the application controller, not by the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);

    // The images the build drew: read in place, not drawn again.
    zvUsePrerenderedImages(zvPrerenderedImages, zvPrerenderedImagesEnd - zvPrerenderedImages);

    const QStringList arguments = QApplication::arguments().mid(1);
    zv::SingleInstance instance;
    if (instance.start() == zv::SingleInstance::AlreadyRunning) {
        const int handedOff = instance.handOff(arguments);
        // The fonts' reading, begun above, ends before the process does.
        zv::OperationQueue::cancelAndDrainAllQueues(kQuitDrainLimit);
        return handedOff;
    }
    // Only for the instance that runs: a handing-over launch leaves at once.
    zvPreloadImageFormats();

    int status = 0;
    {
        AppController::initialize();
        AppController controller;
        controller.serveInstance(instance);
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &controller,
                         [&controller](QSessionManager &) { controller.applicationWillTerminate(); });

        installTerminationSignals(&controller, [&controller] {
            controller.applicationWillTerminate();
            QApplication::exit(0);
        });

        if (zvBuildAndLaunch(controller)) {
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
        // The web pages go before the web engine lets its profiles go with the application.
        ZVWebViews::releasePagesOfLoadedModule();
        // No request may outlive the objects it reports to, and no worker may stay blocked on
        // the main thread.
        const bool drained = zv::OperationQueue::cancelAndDrainAllQueues(kQuitDrainLimit);
        // Settings changed by the background work as it ended.
        zv::UserDefaults::standard().synchronize();
        // The library becomes one file again, whatever still holds its coordinator: the log
        // checkpointed into it and removed. A store still in use by work that did not end is
        // left for the next start to recover.
        controller.storeStack().closeStore(drained);
        if (!drained) {
            // A worker is busy where it cannot be cancelled. Everything was saved before the
            // loop ended: leave now rather than wait for it, and destroy nothing it may use.
            qCWarning(lcApplication).noquote()
                << QStringLiteral("background work did not end within %1 s; quitting without it")
                       .arg(kQuitDrainLimit.count() / 1000);
            zv::shutdownMainThreadCalls();
            std::fflush(nullptr);
            std::_Exit(status);
        }
        zv::shutdownMainThreadCalls();
    }
    return status;
}
