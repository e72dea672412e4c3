#pragma once

#include "ZVController.h"
#include "ZVReleaseDetailController.h"
#include "ZVTableViewDelegate.h"

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"

#include <QList>
#include <QMenu>
#include <QPointer>

class QAbstractButton;
class ZVSplitView;
class ZVTableView;
class ZVUsersBoughtController;

namespace zv {
class ArrayController;
}

// The list of store releases that the catalogue pages embed: a table of releases (newest
// first) above a release pane for the selected one, and beside them the collapsible "Users
// Also Bought" panel with what buyers of the selected release also bought. Whether the panel
// is collapsed is the default "usersBoughtViewHidden", which every open releases list
// follows. Main thread only.
class ZVReleasesController : public ZVController,
                             public ZVTableViewDelegate,
                             public ZVControllerDelegate,
                             public ZVReleaseDetailControllerDelegate
{
    Q_OBJECT

public:
    static inline const QString kUsersBoughtViewHiddenKey = QStringLiteral("usersBoughtViewHidden");
    static inline const QString kPlayedStatusColumn = QStringLiteral("Played Status");
    static inline const QString kFlagsColumn = QStringLiteral("Flags");

    explicit ZVReleasesController(QObject *parent = nullptr);
    ~ZVReleasesController() override;

    // Replaces the rows and selects the release (or, for null, the first row).
    void setReleases(const QList<ZVReleasePtr> &releases, const ZVReleasePtr &select = nullptr);
    // Appends rows; a list that had none selects the first row, otherwise the selection stays.
    void addReleases(const QList<ZVReleasePtr> &releases);
    QList<ZVReleasePtr> releases() const;
    // Empties the table, the pane and the panel.
    void clear() override;
    void makeActive() override;
    bool containsItem(const ZVObjectPtr &item) const override;
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;
    void showLabel(QObject *sender);

    ZVTableView *releasesTableView() const { return _releasesTableView; }
    zv::ArrayController *releasesController() const { return _releasesController; }
    ZVReleaseDetailController *releaseDetailController() const { return _releaseDetailController; }
    ZVUsersBoughtController *usersBoughtController() const { return _usersBoughtController; }
    ZVSplitView *mainSplitView() const { return _mainSplitView; }
    ZVSplitView *releasesSplitView() const { return _releasesSplitView; }
    QMenu *ofInterestContextMenu() const { return _ofInterestContextMenu; }

    // Item-table delegate.
    QString tableToolTip(ZVTableView *table, const QString &columnIdentifier, int row) override;
    void tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                              int row) override;
    // The pane completed a release: the panel shows what its buyers also bought.
    void releaseDetailControllerDidLoadDetailsForRelease(ZVReleaseDetailController *pane,
                                                         const ZVReleasePtr &release) override;
    // The pane's tasks are the list's.
    void controllerDidStartTask(ZVController *controller) override;
    void controllerDidFinishTask(ZVController *controller) override;

private:
    void awakeFromNib() override;
    void addColumns();
    void selectionDidChange();
    void setUsersBoughtViewState();
    void collapsibleStateDidChange();
    ZVReleasePtr releaseAtRow(int row) const;

    QPointer<ZVTableView> _releasesTableView;
    QPointer<zv::ArrayController> _releasesController;
    QWidget *_releaseDetailContentView = nullptr;
    QWidget *_usersBoughtContentView = nullptr;
    ZVSplitView *_mainSplitView = nullptr;
    ZVSplitView *_releasesSplitView = nullptr;
    QPointer<QMenu> _ofInterestContextMenu;
    QPointer<ZVReleaseDetailController> _releaseDetailController;
    QPointer<ZVUsersBoughtController> _usersBoughtController;
    QAbstractButton *_toggleButton = nullptr;
    QList<zv::ObserverToken> _observers;
    quint64 _defaultsObserver = 0;
};
