#pragma once

#include "SourceListContentProvider.h"
#include "ZVController.h"
#include "ZVCrateCheckOut.h"
#include "ZVCrateEditor.h"
#include "ZVCrateImportController.h"
#include "ZVCrateScreen.h"
#include "ZVCrateSection.h"
#include "ZVCrateSummaryBar.h"
#include "ZVCrateTasks.h"
#include "ZVCrateUploader.h"
#include "ZVTableViewDelegate.h"

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"
#include "objectstore/ManagedObject.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QUrl;
class ZVCrateSourceGroupItem;
class ZVCrateSourceItem;
class ZVCrateTableView;
class ZVCrateValidatorRobot;
class ZVPlayerContentProvider;
class ZVRolloverButton;
class ZVSelectionBar;
class ZVSplitView;
class ZVView;

namespace zv {
class ArrayController;
class UserDefaults;
} // namespace zv

// The one controller of the crate screen. It contributes the CRATES group to the source
// list, shows the current crate (the crate of the selected crate row) in three lists of its
// entries (tracks, releases, charts) under a section bar and a summary bar, follows the main
// context, the player and the of-interest rules, starts the crate validator robot, and
// carries every crate command: editing, moving and dropping entries (ZVCrateEditor), the
// check-out to the store cart (ZVCrateCheckOut) and the crate task sheets (ZVCrateTasks),
// each a part the controller owns. The screen's widgets are ZVCrateScreen's. Rows of the
// lists are the crate's stored entries (TrackInCrate, ReleaseInCrate, ChartInCrate); the
// tables reach each entry's store item through "object". Made on first use, lives for the
// process. Main thread only.
class ZVCrateController : public ZVController,
                          public SourceListContentProvider,
                          public ZVTableViewDelegate,
                          public ZVCrateUploaderDelegate
{
    Q_OBJECT

public:
    // Section tags of the section bar.
    static constexpr int kTracksSection = 1001;
    static constexpr int kReleasesSection = 1002;
    static constexpr int kChartsSection = 1003;

    static ZVCrateController &sharedInstance();
    ~ZVCrateController() override;

    // --- source list
    // Appends the CRATES group (which creates the default crate in an empty store).
    void addItems(QList<SourceItemPtr> &items) override;
    // What the crates need of a store as it opens, in context (not saved): crates left
    // locked by an upload that never ended (a crash) are unlocked, and the default crate is
    // inserted when the store holds none. Any thread: the store's opening step.
    static void prepareOpeningStore(zv::ManagedObjectContext &context);
    std::shared_ptr<ZVCrateSourceGroupItem> crateSourceGroupItem() const
    {
        return _crateSourceGroupItem;
    }
    // A crate row's crate becomes current; the lists are filled on the next loop turn, once
    // the view is in place. Answers the screen.
    QWidget *viewForItem(SourceItem *item) override;
    // Any drag over a crate row lands on that row; any other row refuses.
    Qt::DropAction sourceListViewValidateDrop(SourceListView *, QDropEvent *info,
                                              const QModelIndex &proposedItem, int) override
    {
        return _editor->validateDrop(info, proposedItem);
    }
    // Entries dragged out of a crate list move to the row's crate; other store items are
    // added to it when every one of them may be bought. Dragged data is outside input.
    bool sourceListViewAcceptDrop(SourceListView *, QDropEvent *info, const QModelIndex &item,
                                  int) override
    {
        return _editor->acceptDrop(info, item);
    }

    // --- screen
    void makeActive() override;
    // The current section holds a row of the item's kind with its identifier.
    bool containsItem(const ZVObjectPtr &item) const override;
    // Selects the playing track's row (its release's, its chart's) in the current section;
    // otherwise the base behaviour opens its release in the browser.
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;

    zv::ManagedObjectPtr crate() const { return _currentCrate; }
    void setCrate(const zv::ManagedObjectPtr &crate) { _currentCrate = crate; }
    bool actionsAllowed() const { return _actionsAllowed; }
    void setActionsAllowed(bool allowed);
    bool itemsInCrate() const { return _itemsInCrate; }
    void setItemsInCrate(bool items);
    // "mp3", "mp4", "wav".
    QStringList audioFormats() const { return _audioFormats; }

    // The screen's widgets (owned by the view), built on first use: when first shown, or when
    // the screen or one of its parts is asked for.
    const ZVCrateScreen &screen() const;
    ZVSelectionBar *selectionBar() const { return screen().selectionBar(); }
    QLabel *crateSummaryLabel() const { return screen().crateSummaryLabel(); }
    ZVView *contentView() const { return screen().contentView(); }
    ZVView *currentView() const
    {
        screen();
        return _currentView;
    }
    QPushButton *uploadButton() const { return screen().uploadButton(); }
    QPushButton *shareButton() const { return screen().shareButton(); }
    QPushButton *clearButton() const { return screen().clearButton(); }
    ZVCrateSummaryBar *summaryBar() const { return screen().summaryBar(); }
    ZVSplitView *mainSplitView() const { return screen().mainSplitView(); }
    bool hasView() const { return _screen != nullptr; }
    ZVCrateTableView *tableForSection(int tag) const;
    ZVPlayerContentProvider *listControllerForSection(int tag) const;
    ZVView *viewForSection(int tag) const;
    ZVCrateTableView *tracksInCrateTableView() const { return tableForSection(kTracksSection); }
    ZVCrateTableView *releasesInCrateTableView() const { return tableForSection(kReleasesSection); }
    ZVCrateTableView *chartsInCrateTableView() const { return tableForSection(kChartsSection); }
    // The menus the lists show: of interest (tracks, releases) and move to crate (all).
    QMenu *ofInterestContextMenu(int tag) const;
    QMenu *moveToCrateMenu(int tag) const;

    // The three sections in the order tracks, releases, charts; their widgets are there once
    // the screen is built.
    const QList<ZVCrateSection> &sections() const { return _sections; }
    const ZVCrateSection *sectionForTag(int tag) const;
    const ZVCrateSection *sectionForTable(const ZVTableView *table) const;
    // The section whose view is on show in the content view.
    const ZVCrateSection *currentSection() const;

    // The parts that carry the crate commands.
    ZVCrateEditor &editor() const { return *_editor; }
    ZVCrateCheckOut &checkOutFlow() const { return *_checkOut; }
    ZVCrateTasks &tasks() const { return *_tasks; }

    // The upload sheet's parts (the sheet is the check-out's).
    QProgressBar *uploadProgressIndicator() const { return _checkOut->uploadProgressIndicator(); }
    QLabel *uploadProgressLabel() const { return _checkOut->uploadProgressLabel(); }
    ZVRolloverButton *uploadCancelButton() const { return _checkOut->uploadCancelButton(); }
    ZVCrateUploader *uploader() const { return _checkOut->uploader(); }
    ZVCrateValidatorRobot *validatorRobot() const { return _validatorRobot.get(); }

    // The column identifiers (fixed, not translated; the headers are).
    static const QString kPlayedStatusColumn;
    static const QString kFlagsColumn;

    // ZVTableViewDelegate
    bool tableKeyDown(QKeyEvent *event, ZVTableView *table) override
    {
        return _editor->tableKeyDown(event, table);
    }
    bool tableRemoveSelectedItems(ZVTableView *table) override
    {
        return _editor->tableRemoveSelectedItems(table);
    }
    // The "Played Status" and "Flags" cells tell what their marks mean.
    QString tableToolTip(ZVTableView *table, const QString &columnIdentifier, int row) override;

    // ZVCrateUploaderDelegate
    void uploadDidStart(ZVCrateUploader *, const QString &task, int totalTasks,
                        bool isIndeterminate) override
    {
        _checkOut->uploadDidStart(task, totalTasks, isIndeterminate);
    }
    void uploadDidFinish(ZVCrateUploader *uploader) override
    {
        _checkOut->uploadDidFinish(uploader);
    }
    void uploadWasCancelled(ZVCrateUploader *) override { _checkOut->uploadWasCancelled(); }
    void uploadDidFail(ZVCrateUploader *uploader, const ZVItemPtr &item) override
    {
        _checkOut->uploadDidFail(uploader, item);
    }

    using ZVController::clear;

public Q_SLOTS:
    // --- screen
    void sectionSelected(QObject *sender);
    void changeViewType(int tag);
    void updateSectionTitles();
    // Refills the three lists, the summary and the titles from the current crate.
    void updateCrateView();
    void updateStatusBindings();
    void runValidatorRobot();
    // Selects the item's row in the current crate (its section, the crate row, the row).
    void showItem(const ZVObjectPtr &item);
    // The same in the given crate, which becomes current first.
    void showItemInCrate(const ZVObjectPtr &item, const zv::ManagedObjectPtr &crate);
    // Link cells and the tracks list's menu (the sender is the table).
    void showRelease(QObject *sender);
    void showLabel(QObject *sender);
    void showChart(QObject *sender);
    void echofindThisTrack(QObject *sender);
    // A column header was clicked: a sortable column rebuilds the hover tracking.
    void tableDidClickColumn(ZVTableView *table, int column);

    // --- editing (a sender that is a QAction carries its crate or number as data)
    void addCrate(QObject *) { _editor->addCrateWithName({}); }
    zv::ManagedObjectPtr addCrateWithName(const QString &name)
    {
        return _editor->addCrateWithName(name);
    }
    void setCrateAsDefault(QObject *sender) { _editor->setCrateAsDefault(sender); }
    void deleteCrate(QObject *sender) { _editor->deleteCrate(sender); }
    void deleteCurrentCrate(QObject *) { _editor->deleteCurrentCrate(); }
    void clear(QObject *) { _editor->clear(); }
    void removeAllItems() { _editor->removeAllItems(); }
    void removeAllTracks(QObject *) { _editor->removeAllEntries(kTracksSection); }
    void removeAllReleases(QObject *) { _editor->removeAllEntries(kReleasesSection); }
    void removeAllCharts(QObject *) { _editor->removeAllEntries(kChartsSection); }
    void removeTrack(QObject *) { _editor->removeSelectedEntries(kTracksSection); }
    void removeRelease(QObject *) { _editor->removeSelectedEntries(kReleasesSection); }
    void removeChart(QObject *) { _editor->removeSelectedEntries(kChartsSection); }
    // Fills the move-to-crate menu for the focused table's selected items.
    void menuNeedsUpdate(QMenu *menu) { _editor->menuNeedsUpdate(menu); }
    void moveItemsToCrate(QObject *sender) { _editor->moveItemsToCrate(sender); }
    void changeCrateSortOrder(QObject *sender) { _editor->changeCrateSortOrder(sender); }

    // --- check-out and crate tasks
    void checkOut(QObject *) { _checkOut->checkOut(); }
    void cancelCheckOut(QObject *) { _checkOut->cancelCheckOut(); }
    void showCheckOutCompleteDialog(QObject *) { _checkOut->showCheckOutCompleteDialog(); }
    void syncCrate(QObject *sender) { _tasks->syncCrate(sender); }
    // Export and share the current crate, each on a task sheet of its own.
    void exportCrate(QObject *) { _tasks->exportCrate(); }
    void shareCrate(QObject *) { _tasks->shareCrate(); }
    // Asks for a crate file and imports it; this import is not kept.
    void importCrate(QObject *) { _tasks->importCrate(); }
    // Imports a crate file or a shared crate; ignored while the kept import still runs.
    void importCrateFromFile(const QString &path) { _tasks->importCrateFromFile(path); }
    void importSharedCrateWithIdentifier(const QString &identifier)
    {
        _tasks->importSharedCrateWithIdentifier(identifier);
    }
    ZVCrateImportController *crateImportController() const
    {
        return _tasks->crateImportController();
    }
    void showSettings(QObject *) { _tasks->showSettings(); }

private:
    ZVCrateController();

    void setUpScreen();
    void awakeFromNib() override;
    void unlockCrates();
    static bool unlockCrates(zv::ManagedObjectContext &context);
    void managedObjectContextDidChange(const zv::Notification &notification);
    // Rebuilds the CRATES rows when crates were inserted or deleted by Undo or Redo.
    void refreshCrateRows(const zv::Notification &notification);
    void playerStateDidChange();
    void ofInterestMatchCriteriaDidChange();
    void selectRow(const ZVCrateSection &section, qsizetype row, bool makeFirstResponder);

    std::shared_ptr<ZVCrateSourceGroupItem> _crateSourceGroupItem;
    QList<ZVCrateSection> _sections;
    std::unique_ptr<ZVCrateScreen> _screen;
    std::unique_ptr<ZVCrateEditor> _editor;
    std::unique_ptr<ZVCrateCheckOut> _checkOut;
    std::unique_ptr<ZVCrateTasks> _tasks;
    zv::ManagedObjectPtr _currentCrate;
    QStringList _audioFormats;
    bool _actionsAllowed = true;
    bool _itemsInCrate = false;
    std::shared_ptr<ZVCrateValidatorRobot> _validatorRobot;
    ZVView *_currentView = nullptr;
    QList<zv::ObserverToken> _observers;
    bool _updateScheduled = false;
};
