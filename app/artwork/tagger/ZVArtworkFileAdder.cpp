/*
 * Turns file paths into queued loaders and stops an add once the import limit is reached. addFiles
 * gathers paths from a dialog and hands them to addFilesFromArray, which queues one loader per
 * path and ties them all to one shared batch. admit finds that batch by the loader's address and,
 * at the limit, cancels all of it and shows a single dialog. Loaders are held weakly here, so each
 * has to be locked before use.
 */
#include "ZVArtworkFileAdder.h"

#include "ArtworkDefaults.h"
#include "ZVArtworkFileListModel.h"
#include "ZVArtworkTaggerController.h"
#include "ZVAudioFileMetadataLoader.h"

#include "ZVView.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

namespace {

zv::UserDefaults &adderDefaults()
{
    return zv::UserDefaults::standard();
}

// Whether the program runs in a Flatpak or Snap sandbox, where the files of the user's own
// folders are reached through the desktop's portal.
bool runsInSandbox()
{
    return QFile::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
}

} // namespace

ZVArtworkFileAdder::ZVArtworkFileAdder(ZVArtworkTaggerController &controller)
    : _controller(controller)
    , _fileLoadingQueue(std::make_unique<zv::OperationQueue>(1, QStringLiteral("artwork-files")))
{}

ZVArtworkFileAdder::~ZVArtworkFileAdder() = default;

void ZVArtworkFileAdder::addFilesFromArray(const QStringList &paths)
{
    auto batch = std::make_shared<AddBatch>();
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        auto loader = ZVAudioFileMetadataLoader::create(path, &_controller);
        batch->loaders.append(loader);
        // Entered before the loader is queued, so that admit finds the batch however soon the
        // loader asks. The key serves only for lookup and is never dereferenced.
        _batches.insert(loader.get(), batch);
        _loaders.append(loader);
        _fileLoadingQueue->addOperation(loader);
    }
}

bool ZVArtworkFileAdder::admit(ZVAudioFileMetadataLoader *loader)
{
    const qint64 limit = adderDefaults().integerForKey(ZVArtworkDefaults::kImportLimit);
    // Zero or a negative limit means no limit. With a limit of 100, a file is admitted while 99
    // rows are present and refused once there are 100.
    if (limit <= 0 || _controller.fileList()->rowCount() < limit)
        return true;
    // Every loader of this add stops; the dialog comes once per add.
    const std::shared_ptr<AddBatch> batch = _batches.value(loader);
    bool first = true;
    if (batch) {
        first = !batch->limitReached;
        // Set before the dialog runs: a modal dialog keeps handling events, so another loader of
        // this batch may ask meanwhile and must not raise a second one.
        batch->limitReached = true;
        for (const auto &weak : batch->loaders) {
            if (const auto other = weak.lock())
                other->cancel();
        }
    } else if (loader) {
        // A loader without a batch, such as one asking after cancelLoaders cleared the table, is
        // stopped alone, and the dialog is shown for it each time.
        loader->cancel();
    }
    if (first)
        showImportLimitReachedDialog();
    return false;
}

void ZVArtworkFileAdder::showImportLimitReachedDialog()
{
    if (adderDefaults().boolForKey(ZVArtworkDefaults::kImportLimitAlertSuppress))
        return;
    const qint64 limit = adderDefaults().integerForKey(ZVArtworkDefaults::kImportLimit);
    zv::Alert alert;
    alert.setStyle(zv::Alert::Informational);
    alert.setMessageText(tr("File import limit reached"));
    alert.setInformativeText(tr("Only %1 files can be tagged at once, this limit can be tweak via "
                                "your preferences.")
                                 .arg(limit));
    alert.addButton(tr("OK"));
    const int preferences = alert.addButton(tr("Preferences..."));
    alert.setShowsSuppressionButton(true);
    alert.setSuppressionButtonTitle(tr("Do not warn me again"));
    const int answer = alert.runModal(_controller.view() ? _controller.view()->window() : nullptr);
    // The tick is stored whichever button closed the alert. It silences only the dialog; admit
    // goes on refusing files at the limit.
    if (alert.isSuppressionChecked())
        adderDefaults().setBool(true, ZVArtworkDefaults::kImportLimitAlertSuppress);
    if (answer == preferences)
        _controller.showSettings();
}

void ZVArtworkFileAdder::addFiles()
{
    QWidget *parent = _controller.view() ? _controller.view()->window() : nullptr;
    auto *dialog = new QFileDialog(parent, tr("Choose MP3 or MP4 files"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Files and folders are chosen together, which only Qt's own dialog offers (the desktop's
    // choose either files or folders). In a sandbox Qt's dialog sees only the sandbox, so
    // there the desktop's (the portal's) chooses files, and folders come by a drop on the
    // tagger's row.
    const bool sandboxed = runsInSandbox();
    // Set first, because the child views and buttons looked up below belong to Qt's own dialog.
    dialog->setOption(QFileDialog::DontUseNativeDialog, !sandboxed);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setLabelText(QFileDialog::LookIn, tr("Choose MP3 or MP4 files to tag"));
    dialog->setNameFilter(tr("MP3 or MP4 files (*.mp3 *.MP3 *.mp4 *.MP4 *.m4a *.M4A)"));
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::filesSelected, &_controller,
                     [this](const QStringList &paths) { addFilesFromArray(paths); });
    if (sandboxed) {
        dialog->open();
        return;
    }
    // The dialog's own views select files only; these take folders as well.
    for (QAbstractItemView *list : dialog->findChildren<QAbstractItemView *>()) {
        if (qobject_cast<QListView *>(list) || qobject_cast<QTreeView *>(list))
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    auto chosenPaths = [dialog] {
        QStringList paths;
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        auto *model = dialog->findChild<QFileSystemModel *>();
        if (tree && model && tree->selectionModel()) {
            // selectedRows gives one index per row, where the plain selection would list each
            // column and repeat the path.
            for (const QModelIndex &index : tree->selectionModel()->selectedRows())
                paths.append(model->filePath(index));
        }
        return paths.isEmpty() ? dialog->selectedFiles() : paths;
    };
    if (auto *buttons = dialog->findChild<QDialogButtonBox *>()) {
        if (QPushButton *open = buttons->button(QDialogButtonBox::Open)) {
            // Qt's own handler would step into a selected folder instead of returning it, so it is
            // replaced.
            open->disconnect();
            QObject::connect(open, &QPushButton::clicked, dialog, [this, dialog, chosenPaths] {
                const QStringList paths = chosenPaths();
                // The paths are read before closing, since the selection belongs to the dialog.
                // close() rejects rather than accepts, so filesSelected stays silent and nothing
                // is added twice.
                dialog->close();
                addFilesFromArray(paths);
            });
        }
    }
    dialog->open();
}

void ZVArtworkFileAdder::cancelLoaders()
{
    // Loaders that have already gone fail to lock and are skipped. Files already in the list stay
    // there.
    for (const auto &weak : _loaders) {
        if (const auto loader = weak.lock())
            loader->cancel();
    }
    _loaders.clear();
    _batches.clear();
}
