#pragma once

#include "ZVModalTaskController.h"

#include "ZVModelTypes.h"

#include "foundation/Error.h"
#include "objectstore/ManagedObject.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace zv {
class OperationQueue;
}

// The crate file's extension.
inline constexpr QLatin1StringView kZVCrateFileExtension{"crate"};

// Writes a crate to a ".crate" file: asks for the path, shows the progress sheet, builds and
// writes the file on its own queue, and ends with an alert that offers to show the file in
// the file manager or to attach it to a new mail. The crate's name and each entry's item and
// format are read on the main thread before the work starts. One export per controller;
// done() tells when it is over. Main thread only (apart from its queue).
class ZVCrateExportController : public ZVModalTaskController
{
    Q_OBJECT

public:
    // One crate entry as the file holds it.
    enum class Kind { Track, Release, Chart };
    struct Entry
    {
        Kind kind = Kind::Track;
        ZVItemPtr item;
        QString format;
    };

    explicit ZVCrateExportController(QObject *parent = nullptr);
    ~ZVCrateExportController() override;

    // Asks for the file (suffix "crate", in the folder used last, named after the crate);
    // cancelled: nothing more happens.
    void exportCrate(const zv::ManagedObjectPtr &crate);
    // Shows the sheet and writes the crate to the file on the queue.
    void exportCrateToFile(const zv::ManagedObjectPtr &crate, const QString &file);

    zv::ManagedObjectPtr crate() const { return _crate; }
    QString file() const { return _file; }

    void cancel() override;

    // Opens the file manager on the exported file, or the folder with xdg-open.
    void showExportedCrateInFinder();
    // Starts xdg-email with the crate's name as subject and the file attached; when no mail
    // program is there, the user is told where the file is.
    void emailExportedCrate();

    // The entries of a crate in file order: tracks, releases, charts.
    static QList<Entry> entriesOfCrate(const zv::ManagedObject &crate);
    // The crate file: a keyed archive whose root dictionary holds "name", "version" ("1.0")
    // and "items" (one order item per entry, with its format).
    static QByteArray crateFileData(const QString &name, const QList<Entry> &entries,
                                    zv::Error *error = nullptr);

    // How this export's save panel is asked; answers the path, null when cancelled. Unset:
    // the file dialog.
    using SavePanel = std::function<QString(const QString &folder, const QString &name)>;
    void setSavePanel(SavePanel panel) { _savePanel = std::move(panel); }
    // The command this export mails its file with.
    void setMailCommand(const QString &program) { _mailCommand = program; }

protected:
    void awakeFromNib() override;

private:
    SavePanel _savePanel;
    QString _mailCommand = QStringLiteral("xdg-email");

    // The part that runs on the queue: builds the file's data and writes it, handing every
    // interface step to the controller on the main thread.
    static void writeCrateFile(QPointer<ZVCrateExportController> self,
                               std::shared_ptr<std::atomic<bool>> cancelled, const QString &name,
                               const QList<Entry> &entries, const QString &file);
    void finishExport();
    void fail(const QString &message, const QString &information);

    std::unique_ptr<zv::OperationQueue> _queue;
    std::shared_ptr<std::atomic<bool>> _cancelFlag;
    zv::ManagedObjectPtr _crate;
    QString _crateName;
    QString _file;
};
