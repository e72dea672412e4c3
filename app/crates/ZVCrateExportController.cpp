/*
 * Turns a crate into an archive file while the interface stays live. The path is asked for first,
 * then the crate's name and entries are copied on the main thread, and a static worker on the
 * controller's own queue builds and saves the bytes. The worker never calls the controller
 * directly: it posts steps to the main thread, where each is skipped once the controller is gone.
 * A shared atomic flag carries a cancel the other way. Success, failure and a cancel seen by the
 * worker all lead to end().
 */
#include "ZVCrateExportController.h"

#include "CratesLogging.h"
#include "AppControllerInterface.h"
#include "ZVCrateEntities.h"
#include "ZVWorkspace.h"

#include "NamesInPlace.h"
#include "ZVRolloverButton.h"

#include "ZVChart.h"
#include "ZVChartOrderItem.h"
#include "ZVObject.h"
#include "ZVRelease.h"
#include "ZVReleaseOrderItem.h"
#include "ZVTrack.h"
#include "ZVTrackOrderItem.h"

#include "desktop/DesktopLauncher.h"
#include "desktop/FileManager.h"
#include "foundation/FileSaving.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/Logging.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/QueueDispatch.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

namespace {

// This string is the stored preference key itself: spelled differently, it would bring the alert
// back for users who have turned it off.
constexpr QLatin1StringView kSuppressKey{"supressCrateExportedAlert"};
// The folder the save panel last saved a crate in, kept across launches.
constexpr QLatin1StringView kExportFolderKey{"crateExportFolder"};

// Blocks until the user answers. A null string means cancelled, and exportCrate() ends the run on
// it.
QString runSavePanel(const QString &folder, const QString &name)
{
    QFileDialog dialog(ZVApplication::mainWindow(), ZVCrateExportController::tr("Export Crate"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets this one: "summer" comes back as "summer.crate".
    dialog.setDefaultSuffix(kZVCrateFileExtension);
    dialog.setNameFilter(ZVCrateExportController::tr("Crate files (*.crate)"));
    dialog.setDirectory(folder);
    // A long crate name is cut to a name the file system takes.
    dialog.selectFile(zvFileNameWithinLimit(name, kZVCrateFileExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

// The flag is shared so that the worker can hold its own reference to it. Nothing sets it back to
// false, so a controller that was cancelled once cannot export again.
ZVCrateExportController::ZVCrateExportController(QObject *parent)
    : ZVModalTaskController(parent)
    , _queue(std::make_unique<zv::OperationQueue>())
    , _cancelFlag(std::make_shared<std::atomic<bool>>(false))
{
    loadSheet(QStringLiteral("CrateExport"));
}

ZVCrateExportController::~ZVCrateExportController()
{
    // Raised before the wait, so that a worker that has not begun building skips that work. A
    // build or save already under way runs to its end.
    _cancelFlag->store(true);
    // Waiting on the main thread works only because the worker posts its steps without waiting for
    // them. A blocking post would leave both threads waiting for each other.
    _queue->waitUntilAllOperationsAreFinished();
}

void ZVCrateExportController::awakeFromNib()
{
    ZVModalTaskController::awakeFromNib();
    // Two stages of 100 each, building and writing. writeCrateFile() advances by 100 after each,
    // so a successful run ends at 200.
    setDeterminate(200.0);
    if (cancelButton())
        cancelButton()->setToolTip(tr("Cancel crate export"));
}

void ZVCrateExportController::cancel()
{
    ZVModalTaskController::cancel();
    // The worker reads the flag before and after building the data. A cancel that comes during the
    // save does not stop the write.
    _cancelFlag->store(true);
}

void ZVCrateExportController::exportCrate(const zv::ManagedObjectPtr &crate)
{
    _crate = crate;
    const QString name = crate ? ZVVirtualCrate::name(*crate) : QString();
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    QString folder = defaults.stringForKey(kExportFolderKey);
    // The remembered folder may have been deleted or unmounted since the last export; the
    // documents folder takes its place then.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path
        = _savePanel ? _savePanel(folder, name) : runSavePanel(folder, name);
    if (path.isEmpty()) {
        end();
        return;
    }
    // Stored before anything is written, so the folder is remembered even if the export then
    // fails. A cancelled panel leaves the old value alone.
    defaults.setString(QFileInfo(path).absolutePath(), kExportFolderKey);
    exportCrateToFile(crate, path);
}

QList<ZVCrateExportController::Entry>
ZVCrateExportController::entriesOfCrate(const zv::ManagedObject &crate)
{
    QList<Entry> entries;
    const std::pair<const char *, Kind> relations[]
        = {{"tracks", Kind::Track}, {"releases", Kind::Release}, {"charts", Kind::Chart}};
    for (const auto &[relation, kind] : relations) {
        for (const zv::ManagedObjectPtr &entry :
             crate.objectsForKey(QString::fromLatin1(relation))) {
            // The list carries the item and the format but not the managed entry, so the worker
            // never has to reach into the store from its own thread.
            entries.append({kind, ZVCrateEntry::object(*entry), ZVCrateEntry::audioFormat(*entry)});
        }
    }
    return entries;
}

// Uses nothing but its arguments, which lets it run on the queue. On failure it returns an empty
// array; error, when given, is overwritten either way, with an empty one on success.
QByteArray ZVCrateExportController::crateFileData(const QString &name, const QList<Entry> &entries,
                                                  zv::Error *error)
{
    QVariantList items;
    items.reserve(entries.size());
    for (const Entry &entry : entries) {
        ZVOrderItemPtr line;
        // Each kind must set line, because setFormat() below goes through it unchecked: a new Kind
        // needs its own case here. The class chosen also matters when the file is read back, as
        // the import picks its request by it.
        switch (entry.kind) {
        case Kind::Track: {
            auto item = std::make_shared<ZVTrackOrderItem>();
            item->setTrack(std::dynamic_pointer_cast<ZVTrack>(entry.item));
            line = item;
            break;
        }
        case Kind::Release: {
            auto item = std::make_shared<ZVReleaseOrderItem>();
            item->setReleaseInfo(std::dynamic_pointer_cast<ZVRelease>(entry.item));
            line = item;
            break;
        }
        case Kind::Chart: {
            auto item = std::make_shared<ZVChartOrderItem>();
            item->setChart(std::dynamic_pointer_cast<ZVChart>(entry.item));
            line = item;
            break;
        }
        }
        line->setFormat(entry.format);
        items.append(zv::archivableVariant(line));
    }
    QVariantMap root{{QStringLiteral("name"), name},
                     {QStringLiteral("version"), QStringLiteral("1.0")},
                     {QStringLiteral("items"), items}};
    zv::KeyedArchiver archiver;
    archiver.setWritesMutableCollections(true);
    archiver.encodeObject(root, QStringLiteral("root"));
    archiver.finishEncoding();
    if (error)
        *error = archiver.error();
    return archiver.error() ? QByteArray() : archiver.encodedData();
}

// Can be called directly when the path is already known. It also fills _crateName and _file, which
// the closing alert, the file manager and the mail step read later.
void ZVCrateExportController::exportCrateToFile(const zv::ManagedObjectPtr &crate,
                                                const QString &file)
{
    _crate = crate;
    _file = file;
    // The crate and its entries belong to the main thread: the queue gets a copy.
    _crateName = crate ? ZVVirtualCrate::name(*crate) : QString();
    const QList<Entry> entries = crate ? entriesOfCrate(*crate) : QList<Entry>();
    // Shown before the work is queued, so that the worker's first progress step finds the sheet
    // up.
    showSheet();

    zv::performSelector(&ZVCrateExportController::writeCrateFile, *_queue,
                        QPointer<ZVCrateExportController>(this), _cancelFlag, _crateName, entries,
                        file);
}

// Static, with a guarded pointer in place of "this", so that no member can be read from the queue
// by accident. All it needs comes in as arguments.
void ZVCrateExportController::writeCrateFile(QPointer<ZVCrateExportController> self,
                                             std::shared_ptr<std::atomic<bool>> cancelled,
                                             const QString &name, const QList<Entry> &entries,
                                             const QString &file)
{
    // Every interface step goes to the main thread without waiting, in order.
    auto onMain = [self](std::function<void(ZVCrateExportController &)> step) {
        zv::runOnMainThread(
            [self, step = std::move(step)] {
                // Tested on the main thread, where the controller lives, so it cannot go away
                // between the test and the step.
                if (self)
                    step(*self);
            },
            false);
    };
    onMain([](ZVCrateExportController &c) { c.setProgressText(tr("Processing items...")); });
    zv::Error error;
    QByteArray data;
    if (!cancelled->load())
        data = crateFileData(name, entries, &error);
    // The second look at the flag catches a cancel made during the build. The run then ends with
    // no file written and no alert.
    if (cancelled->load()) {
        onMain([](ZVCrateExportController &c) { c.end(); });
        return;
    }
    onMain([](ZVCrateExportController &c) {
        c.advanceProgress(100.0);
        c.setProgressText(tr("Writing items..."));
    });
    QString failure;
    // A build error leaves data empty, so the save is skipped and a file already at that path is
    // not replaced by an empty one.
    if (error) {
        failure = error.localizedDescription();
    } else {
        zv::Error saveError;
        if (!zv::saveFile(file, data, &saveError))
            failure = saveError.localizedDescription();
    }
    if (!failure.isEmpty()) {
        ZV_LOG_LINE(lcCrates, failure);
        // The text is captured by value, because the step may run after this function has
        // returned.
        onMain([failure](ZVCrateExportController &c) {
            c.fail(tr("Crate export failed"), failure);
        });
        return;
    }
    onMain([](ZVCrateExportController &c) {
        c.advanceProgress(100.0);
        c.finishExport();
    });
}

void ZVCrateExportController::fail(const QString &message, const QString &information)
{
    closeSheetWithFailure(message, information);
    end();
}

void ZVCrateExportController::finishExport()
{
    closeSheet();
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    // Once the alert has been turned off, the offers to show or mail the file go with it, and the
    // run simply ends.
    if (defaults.boolForKey(kSuppressKey)) {
        end();
        return;
    }
    zv::Alert alert;
    alert.setStyle(zv::Alert::Informational);
    alert.setMessageText(tr("Crate exported successfully"));
    alert.setInformativeText(tr("The crate \"%1\" has been successfully exported to the file %2.")
                                 .arg(_crateName, QDir::toNativeSeparators(_file)));
    alert.addButton(tr("Do Nothing"));
    alert.addButton(tr("Show in File Manager..."));
    alert.addButton(tr("Email Crate..."));
    alert.setShowsSuppressionButton(true);
    // SecondButton and ThirdButton follow the order of the addButton() calls above; reordering
    // those would change what each answer does.
    const int answer = alert.runModal(ZVApplication::mainWindow());
    // The tick counts whichever button was pressed, so a user can mail this crate and still not be
    // asked next time.
    if (alert.isSuppressionChecked())
        defaults.setBool(true, kSuppressKey);
    if (answer == zv::Alert::SecondButton)
        showExportedCrateInFinder();
    else if (answer == zv::Alert::ThirdButton)
        emailExportedCrate();
    end();
}

void ZVCrateExportController::showExportedCrateInFinder()
{
    // Asked without waiting; without a file manager on the bus the folder is opened instead,
    // and when nothing opens it either the user is told where the file is.
    auto *fileManager = new zv::FileManager;
    // The object has no parent and must outlive this call, since the answer comes later. It
    // deletes itself once it has finished.
    QObject::connect(fileManager, &zv::FileManager::finished, fileManager, &QObject::deleteLater);
    QObject::connect(fileManager, &zv::FileManager::notShown, fileManager,
                     [](const QStringList &paths) {
                         ZVWorkspace::tellNotOpened(
                             tr("The crate file could not be shown"),
                             tr("No file manager on this computer shows it. The file is here:"),
                             QDir::toNativeSeparators(paths.value(0)));
                     });
    fileManager->showItems({_file});
}

void ZVCrateExportController::emailExportedCrate()
{
    // An argument list, never a shell: the crate's name reaches the tool as one argument.
    const QString file = QDir::toNativeSeparators(_file);
    // The callback holds a copy of the path and not the controller, so it can still tell the user
    // when the export is long over.
    zv::DesktopLauncher::run(
        _mailCommand,
        {QStringLiteral("--subject"), _crateName, QStringLiteral("--attach"), _file},
        [file](bool done) {
            if (!done)
                ZVWorkspace::tellNotOpened(
                    tr("No mail program could be opened"),
                    tr("Attach the crate file to a message yourself. The file is here:"), file);
        });
}
