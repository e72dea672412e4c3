#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QObject;
class ZVCrateController;
class ZVCrateImportController;

// The crate screen's entry points to the crate task sheets: synchronisation from the store
// cart, export, sharing, and the imports from a crate file or a share identifier (one kept at
// a time: a file or share import asked for while the kept one runs is dropped), and the
// preferences on the Crates pane. Each task lives as long as its work, a child of the crate
// controller. Owned by the crate controller. Main thread only.
class ZVCrateTasks
{
public:
    explicit ZVCrateTasks(ZVCrateController &controller);

    // The sender's crate (a menu item carrying it), else the current crate.
    void syncCrate(QObject *sender);
    // Export and share the current crate.
    void exportCrate();
    void shareCrate();
    // Asks for a crate file and imports it; this import is not kept.
    void importCrate();
    void importCrateFromFile(const QString &path);
    // Imports crate files opened together, each in turn; dropped while the kept import runs.
    void importCrateFromFiles(const QStringList &paths);
    void importSharedCrateWithIdentifier(const QString &identifier);
    ZVCrateImportController *crateImportController() const { return _crateImportController; }
    // How the exports started from now on ask for their file (folder, crate name; null when
    // cancelled); unset: the file dialog.
    void setExportSavePanel(std::function<QString(const QString &, const QString &)> panel)
    {
        _exportSavePanel = std::move(panel);
    }
    // How the imports started from now on show their open panel and closing dialog; unset:
    // the file dialog, and the closing dialog run modally.
    void setImportPanels(std::function<QString()> openPanel,
                         std::function<void(QDialog *dialog)> dialogRunner)
    {
        _importOpenPanel = std::move(openPanel);
        _importDialogRunner = std::move(dialogRunner);
    }
    void showSettings();

private:
    // An import makes its crate through the controller (a selected row) and, when cancelled,
    // removes that crate, whichever crate is current by then.
    ZVCrateImportController *newImportController();
    // The kept import runs, or files opened together wait for their turn.
    bool keptImportIsRunning() const;
    void importNextCrateFile();
    // A new kept import in place of the last one.
    ZVCrateImportController *replaceKeptImport();

    ZVCrateController &_controller;
    QPointer<ZVCrateImportController> _crateImportController;
    // Files opened together whose import has not started yet.
    QStringList _pendingCrateFiles;
    std::function<QString(const QString &, const QString &)> _exportSavePanel;
    std::function<QString()> _importOpenPanel;
    std::function<void(QDialog *dialog)> _importDialogRunner;
};
