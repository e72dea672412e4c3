#include "ZVCrateEnvironment.h"

#include "ZVLoginDetailsController.h"

namespace {

ZVCrateEnvironment &installed()
{
    static ZVCrateEnvironment environment;
    return environment;
}

} // namespace

const ZVCrateEnvironment &ZVCrateEnvironment::current()
{
    return installed();
}

void ZVCrateEnvironment::install(ZVCrateEnvironment environment)
{
    installed() = std::move(environment);
}

zv::ManagedObjectContext *ZVCrateEnvironment::context()
{
    return installed().mainContext ? installed().mainContext() : nullptr;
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
