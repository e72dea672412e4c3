#pragma once

#include "SourceListContentProvider.h"
#include "ZVController.h"
#include "ZVCrateImportController.h"
#include "ZVCrateSummaryBar.h"
#include "ZVCrateUploader.h"
#include "ZVTableViewDelegate.h"

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"
#include "objectstore/ManagedObject.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QUrl;
class ZVCrateSourceGroupItem;
class ZVCrateSummaryView;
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
// carries every crate command: editing, moving and dropping entries, the check-out to the
// store cart and the crate task sheets. Rows of the lists are the crate's stored entries
// (TrackInCrate, ReleaseInCrate, ChartInCrate); the tables reach each entry's store item
// through "object". Made on first use, lives for the process. Main thread only.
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
    std::shared_ptr<ZVCrateSourceGroupItem> crateSourceGroupItem() const
    {
        return _crateSourceGroupItem;
    }
    // A crate row's crate becomes current; the lists are filled on the next loop turn, once
    // the view is in place. Answers the screen.
    QWidget *viewForItem(SourceItem *item) override;
    // Any drag over a crate row lands on that row; any other row refuses.
    Qt::DropAction sourceListViewValidateDrop(SourceListView *sourceListView, QDropEvent *info,
                                              const QModelIndex &proposedItem,
                                              int proposedChildIndex) override;
    // Entries dragged out of a crate list move to the row's crate; other store items are
    // added to it when every one of them may be bought. Dragged data is outside input.
    bool sourceListViewAcceptDrop(SourceListView *sourceListView, QDropEvent *info,
                                  const QModelIndex &item, int childIndex) override;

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

    // The parts of the screen (owned by the view), which is built on first use: when first
    // shown, or when one of its parts is asked for.
    ZVSelectionBar *selectionBar() const { return built()._selectionBar; }
    // Where the summary bar of the crate's totals goes (between the section bar and the
    // lists), with the summary label.
    QBoxLayout *summaryBarLayout() const { return built()._summaryBarLayout; }
    QLabel *crateSummaryLabel() const { return built()._crateSummaryLabel; }
    ZVView *contentView() const { return built()._contentView; }
    ZVView *currentView() const { return built()._currentView; }
    QPushButton *uploadButton() const { return built()._uploadButton; }
    QPushButton *shareButton() const { return built()._shareButton; }
    QPushButton *clearButton() const { return built()._clearButton; }
    QPushButton *settingsButton() const { return built()._settingsButton; }
    bool hasView() const { return _viewBuilt; }
    ZVCrateTableView *tableForSection(int tag) const;
    ZVPlayerContentProvider *listControllerForSection(int tag) const;
    ZVView *viewForSection(int tag) const;
    ZVCrateTableView *tracksInCrateTableView() const { return tableForSection(kTracksSection); }
    ZVCrateTableView *releasesInCrateTableView() const { return tableForSection(kReleasesSection); }
    ZVCrateTableView *chartsInCrateTableView() const { return tableForSection(kChartsSection); }
    // The menus the lists show: of interest (tracks, releases) and move to crate (all).
    QMenu *ofInterestContextMenu(int tag) const;
    QMenu *moveToCrateMenu(int tag) const;

    // The upload sheet and its parts.
    QDialog *uploadSheet() const { return built()._uploadSheet; }
    QProgressBar *uploadProgressIndicator() const { return built()._uploadProgressIndicator; }
    QLabel *uploadProgressLabel() const { return built()._uploadProgressLabel; }
    ZVRolloverButton *uploadCancelButton() const { return built()._uploadCancelButton; }
    ZVCrateUploader *uploader() const { return _uploader; }
    ZVCrateValidatorRobot *validatorRobot() const { return _validatorRobot.get(); }

    // The column identifiers (fixed, not translated; the headers are).
    static const QString kPlayedStatusColumn;
    static const QString kFlagsColumn;

    // Opens the URL ("defaultUrl" after a check-out). Replaceable for tests; the default is
    // the desktop's handler.
    using UrlOpener = std::function<void(const QUrl &url)>;
    static void setUrlOpener(UrlOpener opener);

    // ZVTableViewDelegate
    bool tableKeyDown(QKeyEvent *event, ZVTableView *table) override;
    bool tableRemoveSelectedItems(ZVTableView *table) override;
    QString tableToolTip(ZVTableView *table, const QString &columnIdentifier, int row) override;

    // ZVCrateUploaderDelegate
    void uploadDidStart(ZVCrateUploader *uploader, const QString &task, int totalTasks,
                        bool isIndeterminate) override;
    void uploadDidFinish(ZVCrateUploader *uploader) override;
    void uploadWasCancelled(ZVCrateUploader *uploader) override;
    void uploadDidFail(ZVCrateUploader *uploader, const ZVItemPtr &item) override;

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
    // Link cells and the tracks list's menu (the sender is the table).
    void showRelease(QObject *sender);
    void showLabel(QObject *sender);
    void showChart(QObject *sender);
    void echofindThisTrack(QObject *sender);
    // A column header was clicked: a sortable column rebuilds the hover tracking.
    void tableDidClickColumn(ZVTableView *table, int column);

    // --- editing (a sender that is a QAction carries its crate or number as data)
    void addCrate(QObject *sender);
    zv::ManagedObjectPtr addCrateWithName(const QString &name);
    void setCrateAsDefault(QObject *sender);
    void deleteCrate(QObject *sender);
    void deleteCurrentCrate(QObject *sender);
    void clear(QObject *sender);
    void removeAllItems();
    void removeAllTracks(QObject *sender);
    void removeAllReleases(QObject *sender);
    void removeAllCharts(QObject *sender);
    void removeTrack(QObject *sender);
    void removeRelease(QObject *sender);
    void removeChart(QObject *sender);
    // Fills the move-to-crate menu for the focused table's selected items.
    void menuNeedsUpdate(QMenu *menu);
    void moveItemsToCrate(QObject *sender);
    void changeCrateSortOrder(QObject *sender);

    // --- check-out and crate tasks
    void checkOut(QObject *sender);
    void cancelCheckOut(QObject *sender);
    void showCheckOutCompleteDialog(QObject *sender);
    void syncCrate(QObject *sender);
    // Export and share the current crate, each on a task sheet of its own.
    void exportCrate(QObject *sender);
    void shareCrate(QObject *sender);
    // Asks for a crate file and imports it; this import is not kept.
    void importCrate(QObject *sender);
    // Imports a crate file or a shared crate; ignored while the kept import still runs.
    void importCrateFromFile(const QString &path);
    void importSharedCrateWithIdentifier(const QString &identifier);
    ZVCrateImportController *crateImportController() const { return _crateImportController; }
    ZVCrateSummaryBar *summaryBar() const { return built()._summaryBar; }
    ZVCrateSummaryView *summaryView() const { return built()._summaryView; }
    ZVSplitView *mainSplitView() const { return built()._mainSplitView; }
    // Deletes the crate with its entries and its row (the current one or any other).
    void removeCrate(const zv::ManagedObjectPtr &crate);
    void showSettings(QObject *sender);

private:
    ZVCrateController();

    struct Section
    {
        int tag = 0;
        QString relationship; // of the crate: "tracks", "releases", "charts"
        QString title;        // "Tracks (%1)" and so on
        QString plainTitle;
        std::shared_ptr<ZVPlayerContentProvider> controller;
        ZVView *view = nullptr;
        ZVCrateTableView *table = nullptr;
        QMenu *tableMenu = nullptr;
        QMenu *ofInterestMenu = nullptr;
        QMenu *moveMenu = nullptr;
    };

    // Builds the screen and the upload sheet once; answers this controller.
    const ZVCrateController &built() const;
    void buildView();
    void buildSection(Section &section);
    void addColumns(Section &section);
    void buildUploadSheet();
    void setUpView();
    void awakeFromNib() override;
    const Section *sectionForTag(int tag) const;
    const Section *sectionForTable(const ZVTableView *table) const;
    const Section *currentSection() const;
    void unlockCrates();
    void managedObjectContextDidChange(const zv::Notification &notification);
    // Rebuilds the CRATES rows when crates were inserted or deleted by Undo or Redo.
    void refreshCrateRows(const zv::Notification &notification);
    void playerStateDidChange();
    void ofInterestMatchCriteriaDidChange();
    void removeSelectedEntries(int tag);
    void removeAllEntries(int tag);
    void audioFormatChanged(int tag, int row, const QString &format);
    zv::ManagedObjectContext *context() const;
    void saveUnderLock(const QString &method);
    void redisplaySourceList();
    ZVTableView *focusedTable() const;
    void closeUploadSheet();
    void selectRow(const Section &section, qsizetype row, bool makeFirstResponder);

    std::shared_ptr<ZVCrateSourceGroupItem> _crateSourceGroupItem;
    ZVSelectionBar *_selectionBar = nullptr;
    ZVView *_contentView = nullptr;
    QBoxLayout *_summaryBarLayout = nullptr;
    QLabel *_crateSummaryLabel = nullptr;
    ZVCrateSummaryBar *_summaryBar = nullptr;
    ZVCrateSummaryView *_summaryView = nullptr;
    ZVSplitView *_mainSplitView = nullptr;
    QPointer<ZVCrateImportController> _crateImportController;
    QPushButton *_uploadButton = nullptr;
    QPushButton *_shareButton = nullptr;
    QPushButton *_clearButton = nullptr;
    QPushButton *_settingsButton = nullptr;
    QList<Section> _sections;
    QPointer<QDialog> _uploadSheet;
    QProgressBar *_uploadProgressIndicator = nullptr;
    QLabel *_uploadProgressLabel = nullptr;
    ZVRolloverButton *_uploadCancelButton = nullptr;
    zv::ManagedObjectPtr _currentCrate;
    QStringList _audioFormats;
    bool _actionsAllowed = true;
    bool _itemsInCrate = false;
    QPointer<ZVCrateUploader> _uploader;
    std::shared_ptr<ZVCrateValidatorRobot> _validatorRobot;
    ZVView *_currentView = nullptr;
    QList<zv::ObserverToken> _observers;
    bool _updateScheduled = false;
    bool _viewBuilt = false;
};
