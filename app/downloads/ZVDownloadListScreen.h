#pragma once

#include "ZVController.h"
#include "ZVDownloadController.h"
#include "ZVTableViewDelegate.h"

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"

#include "ZVTableView.h"
#include "ui/SegmentedControl.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

class QMimeData;
class ZVSearchBarController;

namespace zv {
class ArrayController;
} // namespace zv

// One of the three screens of the downloads section (Available, Re-Download, Downloaded):
// the list's table with its columns and cells, the action control that queues the selected
// (segment 0) or all shown (segment 1) downloads, the settings button, the status text of
// the bottom bar, the links to releases and labels, similar tracks, and for the Downloaded
// list its filter bar, dragging finished files out and showing them in the file manager.
// The rows are the downloads controller's; the table reaches each row's track through the
// prefix "track". Main thread only.
class ZVDownloadListScreen : public ZVController, public ZVTableViewDelegate
{
    Q_OBJECT

public:
    using List = ZVDownloadController::List;

    // Column identifiers.
    static inline const QString kTrackNameMixColumn = QStringLiteral("Track Name / Mix Name");
    static inline const QString kPlayedStatusColumn = QStringLiteral("Played Status");
    static inline const QString kArtistRemixerColumn = QStringLiteral("Artist / Remixer");
    static inline const QString kGenreLabelColumn = QStringLiteral("Genre / Label");
    static inline const QString kStatusColumn = QStringLiteral("Status");
    static inline const QString kTrackNameColumn = QStringLiteral("Track Name");
    static inline const QString kArtistColumn = QStringLiteral("Artist");
    static inline const QString kRemixerColumn = QStringLiteral("Remixer");
    static inline const QString kLabelColumn = QStringLiteral("Label");
    // The context-menu entry that shows the selected files.
    static constexpr int kShowInFileManagerTag = 1001;
    static constexpr int kDownloadAgainTag = 1002;

    ZVDownloadListScreen(ZVDownloadController *owner, List list);
    ~ZVDownloadListScreen() override;

    List list() const { return _list; }
    ZVTableView *tableView() const { return _tableView; }
    zv::ArrayController *arrayController() const;
    // None for the Downloaded screen.
    zv::SegmentedControl *actionControl() const { return _actionControl; }
    QPushButton *settingsButton() const { return _settingsButton; }
    // The Downloaded screen's filter bar; none for the others.
    ZVSearchBarController *searchBarController() const { return _searchBarController; }
    QMenu *tableMenu() const { return _tableMenu; }

    // The bottom bar's text for the number of shown downloads.
    static QString statusText(List list, qsizetype count);
    void updateStatus();

    void actionControlClicked();
    void makeActive() override;
    bool containsItem(const ZVObjectPtr &item) const override;
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;
    void viewDidMoveToSuperview(ZVView *view) override;

    // Row actions on the table's clicked row.
    void showRelease(QObject *sender);
    void showLabel(QObject *sender);
    void echofindThisTrack(QObject *sender);
    // Shows the selected downloads' files in the file manager.
    void showInFinder(QObject *sender);
    // Shows the filter bar (the Downloaded screen only).
    void filter(QObject *sender);
    // Filters the list for the download, selects and scrolls to it; false, leaving the list
    // as it was, when it is not listed.
    bool showDownloadWithIdentifier(qint64 identifier);

    // The drag of rows: the existing files of the downloads as file URLs; false (nothing
    // written) when none of them has a file on disk.
    bool writeRows(const QList<int> &rows, QMimeData *data) const;
    // Enables the "Show in File Manager" entry only while every selected download has its
    // file on disk.
    void menuNeedsUpdate(QMenu *menu);

    QString tableToolTip(ZVTableView *table, const QString &columnIdentifier, int row) override;

    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

private:
    void addColumns();
    void buildMenu();
    ZVDownloadPtr downloadAtRow(int row) const;
    QList<ZVDownloadPtr> selectedDownloads() const;
    void selectRow(int row);
    void arrangedObjectsDidChange();
    void selectionDidChange();
    void redrawStatus(const ZVDownloadPtr &download);

    QPointer<ZVDownloadController> _owner;
    List _list;
    QPointer<ZVTableView> _tableView;
    QPointer<zv::SegmentedControl> _actionControl;
    QPointer<QPushButton> _settingsButton;
    ZVSearchBarController *_searchBarController = nullptr;
    QPointer<QMenu> _tableMenu;
    QList<zv::ObserverToken> _observers;
};
