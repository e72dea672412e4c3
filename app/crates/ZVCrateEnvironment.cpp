/*
 * Keeps the one installed set of functions that supply the main context, operation queue, window,
 * notifier, source list and password prompt. Installing a set also decides whether its context may
 * be asked for at once or only after its ready callback. The accessors give null for a function
 * that is not set, while the password prompt falls back to the login controller. The shared state
 * has no lock.
 */
#include "ZVCrateEnvironment.h"

#include "ZVLoginDetailsController.h"

namespace {

ZVCrateEnvironment &installed()
{
    static ZVCrateEnvironment environment;
    return environment;
}

// Whether the installed environment's context may be asked for; which installation it is.
bool gCrateContextReady = true;
int gCrateEnvironmentGeneration = 0;

} // namespace

const ZVCrateEnvironment &ZVCrateEnvironment::current()
{
    return installed();
}

void ZVCrateEnvironment::install(ZVCrateEnvironment environment)
{
    installed() = std::move(environment);
    const int generation = ++gCrateEnvironmentGeneration;
    // Set before whenContextReady is called, so a callback that runs immediately is not
    // overwritten.
    gCrateContextReady = !installed().whenContextReady;
    if (!gCrateContextReady)
        installed().whenContextReady(nullptr, [generation] {
            // With a second set installed before the first is ready, the first callback compares 1
            // with 2 and changes nothing.
            if (generation == gCrateEnvironmentGeneration)
                gCrateContextReady = true;
        });
}

zv::ManagedObjectContext *ZVCrateEnvironment::context()
{
    return gCrateContextReady && installed().mainContext ? installed().mainContext() : nullptr;
}

bool ZVCrateEnvironment::contextIsReady()
{
    return gCrateContextReady || !installed().whenContextReady;
}

// Runs the function before returning when the context is ready, otherwise hands it on; callers
// must cope with both.
void ZVCrateEnvironment::whenReady(QObject *receiver, std::function<void()> fn)
{
    if (gCrateContextReady || !installed().whenContextReady)
        fn();
    else
        installed().whenContextReady(receiver, std::move(fn));
}

zv::OperationQueue *ZVCrateEnvironment::operationQueue()
{
    return installed().sharedOperationQueue ? installed().sharedOperationQueue() : nullptr;
}

QWidget *ZVCrateEnvironment::window()
{
    return installed().mainWindow ? installed().mainWindow() : nullptr;
}

zv::DesktopNotifier *ZVCrateEnvironment::desktopNotifier()
{
    return installed().notifier ? installed().notifier() : nullptr;
}

SourceListModel *ZVCrateEnvironment::sourceList()
{
    return installed().sourceListModel ? installed().sourceListModel() : nullptr;
}

SourceListView *ZVCrateEnvironment::sourceListWidget()
{
    return installed().sourceListView ? installed().sourceListView() : nullptr;
}

std::optional<QString> ZVCrateEnvironment::promptForPassword(const QString &message,
                                                             const QString &information,
                                                             bool failed)
{
    if (installed().passwordPrompt)
        return installed().passwordPrompt(message, information, failed);
    return ZVLoginDetailsController::sharedInstance().passwordByPromptingWithMessage(
        message, information, failed);
}
