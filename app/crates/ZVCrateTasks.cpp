/*
 * Starts the crate tasks and decides how long each task object lives. Export and share act on the
 * current crate and delete themselves when done, while a finished sync stays until the next one
 * starts. File and share imports go through one kept importer, which is replaced on each start and
 * refuses new work while it runs or files are waiting. Files opened together form a queue, and the
 * end of one import starts the next from the event loop.
 */
#include "ZVCrateTasks.h"

#include "CratesLogging.h"
#include "ZVCrateController.h"
#include "AppControllerInterface.h"
#include "ZVCrateExportController.h"
#include "ZVCrateImportController.h"
#include "ZVCrateShareController.h"
#include "ZVCrateSyncController.h"
#include "ZVCrateUtils.h"

#include <QAction>

namespace {

constexpr QLatin1StringView kCratesPane{"Crates"};

// A task sheet of its own for the current crate, gone once it is done.
template<typename Task>
void startOnCurrentCrate(ZVCrateController &controller,
                         void (Task::*start)(const zv::ManagedObjectPtr &crate),
                         const std::function<void(Task &)> &prepare = {})
{
    // With no live current crate the command does nothing, and no task object is made.
    if (!ZVCrateUtils::isAlive(controller.crate()))
        return;
    auto *task = new Task(&controller);
    // Deletion is deferred because the signal comes from the task's own code, which still has to
    // return.
    QObject::connect(task, &Task::done, task, &QObject::deleteLater);
    // Preparation comes before the start, since the task may need its panel as soon as it runs.
    if (prepare)
        prepare(*task);
    (task->*start)(controller.crate());
}

} // namespace

ZVCrateTasks::ZVCrateTasks(ZVCrateController &controller)
    : _controller(controller)
{}

void ZVCrateTasks::syncCrate(QObject *sender)
{
    // The cast gives null for a null sender or one that is not an action, and the current crate is
    // used instead.
    auto *action = qobject_cast<QAction *>(sender);
    zv::ManagedObjectPtr crate = action ? ZVCrateUtils::crateOfMenuItem(action) : nullptr;
    if (!crate)
        crate = _controller.crate();
    if (!ZVCrateUtils::isAlive(crate))
        return;
    // Each sync lives as long as its run; finished ones go when the next starts.
    for (ZVCrateSyncController *done : _controller.findChildren<ZVCrateSyncController *>()) {
        // A sync is not deleted at its end as the other tasks are: its finaliseSync() still uses
        // its list and dialog runner after end().
        if (done->isDone())
            done->deleteLater();
    }
    auto *sync = new ZVCrateSyncController(&_controller);
    sync->syncCrate(crate);
}

void ZVCrateTasks::exportCrate()
{
    // The task type is spelled out because it cannot be deduced from a lambda passed as a
    // std::function.
    startOnCurrentCrate<ZVCrateExportController>(
        _controller, &ZVCrateExportController::exportCrate,
        [this](ZVCrateExportController &exporter) {
            if (_exportSavePanel)
                exporter.setSavePanel(_exportSavePanel);
        });
}

void ZVCrateTasks::shareCrate()
{
    startOnCurrentCrate(_controller, &ZVCrateShareController::shareCrate);
}

ZVCrateImportController *ZVCrateTasks::newImportController()
{
    // The callbacks capture the controller rather than this object. It is the importer's parent,
    // so it outlives the importer.
    ZVCrateController *owner = &_controller;
    auto *importer = new ZVCrateImportController(owner);
    importer->setCrateMaker([owner](const QString &name) { return owner->addCrateWithName(name); });
    importer->setCrateRemover(
        [owner](const zv::ManagedObjectPtr &crate) { owner->editor().removeCrate(crate); });
    importer->setOpenPanel(_importOpenPanel);
    importer->setDialogRunner(_importDialogRunner);
    return importer;
}

void ZVCrateTasks::importCrate()
{
    ZVCrateImportController *importer = newImportController();
    QObject::connect(importer, &ZVCrateImportController::done, importer, &QObject::deleteLater);
    importer->importCrate();
}

bool ZVCrateTasks::keptImportIsRunning() const
{
    // Waiting files count as running, which closes the gap between the end of one file and the
    // queued start of the next.
    return !_pendingCrateFiles.isEmpty()
           || (_crateImportController && _crateImportController->isRunning());
}

ZVCrateImportController *ZVCrateTasks::replaceKeptImport()
{
    // This deletes at once, so it must not be reached from inside the old importer's own call. The
    // QPointer turns null with it, and deleting null on the first import is harmless.
    delete _crateImportController.data();
    _crateImportController = newImportController();
    return _crateImportController;
}

void ZVCrateTasks::importCrateFromFile(const QString &path)
{
    importCrateFromFiles({path});
}

void ZVCrateTasks::importCrateFromFiles(const QStringList &paths)
{
    if (paths.isEmpty() || keptImportIsRunning())
        return;
    _pendingCrateFiles = paths;
    importNextCrateFile();
}

void ZVCrateTasks::importNextCrateFile()
{
    if (_pendingCrateFiles.isEmpty())
        return;
    // With files A, B and C, the list holds B and C while A runs. It is empty while C runs, and
    // then isRunning() alone turns new imports away.
    const QString path = _pendingCrateFiles.takeFirst();
    qCInfo(lcCrates).noquote() << QStringLiteral("Importing crate file %1").arg(path);
    QPointer<ZVCrateImportController> importer = replaceKeptImport();
    // The next file once this one is over, from the event loop: the import may end inside the
    // call below, and its controller is deleted by the next start. Only while it is still the
    // kept import: an import started meanwhile has taken the files that were waiting.
    QObject::connect(importer, &ZVCrateImportController::done, &_controller, [this, importer] {
        QMetaObject::invokeMethod(
            &_controller,
            [this, importer] {
                if (importer && importer == _crateImportController)
                    importNextCrateFile();
            },
            Qt::QueuedConnection);
    });
    importer->importCrateFromFile(path);
}

void ZVCrateTasks::importSharedCrateWithIdentifier(const QString &identifier)
{
    if (keptImportIsRunning())
        return;
    qCInfo(lcCrates).noquote() << QStringLiteral("Importing shared crate %1").arg(identifier);
    replaceKeptImport()->importSharedCrateWithIdentifier(identifier);
}

void ZVCrateTasks::showSettings()
{
    ZVApplication::showPreferences(kCratesPane);
}
