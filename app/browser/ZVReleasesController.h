#pragma once

#include "ZVItemListController.h"
#include "ZVReleaseDetailController.h"

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"

#include <QList>
#include <QPointer>

class QAbstractButton;
class ZVSplitView;
class ZVUsersBoughtController;

// The list of store releases that the catalogue pages embed: a table of releases (newest
// first) above a release pane for the selected one, and beside them the collapsible "Users
// Also Bought" panel with what buyers of the selected release also bought. Whether the panel
// is collapsed is the default "usersBoughtViewHidden", which every open releases list
// follows. Main thread only.
class ZVReleasesController : public ZVItemListController,
                             public ZVControllerDelegate,
                             public ZVReleaseDetailControllerDelegate
{
    Q_OBJECT

public:
    static inline const QString kUsersBoughtViewHiddenKey = QStringLiteral("usersBoughtViewHidden");

    explicit ZVReleasesController(QObject *parent = nullptr);
    ~ZVReleasesController() override;

    // Replaces the rows and selects the release (or, for null, the first row).
    void setReleases(const QList<ZVReleasePtr> &releases, const ZVReleasePtr &select = nullptr);
    // Appends rows; a list that had none selects the first row, otherwise the selection stays.
    void addReleases(const QList<ZVReleasePtr> &releases);
    QList<ZVReleasePtr> releases() const;
    // Empties the table, the pane and the panel.
    void clear() override;
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;
    void showLabel(QObject *sender);

    ZVTableView *releasesTableView() const { return listTableView(); }
    zv::ArrayController *releasesController() const { return rowsController(); }
    ZVReleaseDetailController *releaseDetailController() const { return _releaseDetailController; }
    ZVUsersBoughtController *usersBoughtController() const { return _usersBoughtController; }
    ZVSplitView *mainSplitView() const { return _mainSplitView; }
    ZVSplitView *releasesSplitView() const { return listSplitView(); }

    // The pane completed a release: the panel shows what its buyers also bought.
    void releaseDetailControllerDidLoadDetailsForRelease(ZVReleaseDetailController *pane,
                                                         const ZVReleasePtr &release) override;
    // The pane's tasks are the list's.
    void controllerDidStartTask(ZVController *controller) override;
    void controllerDidFinishTask(ZVController *controller) override;

private:
    void awakeFromNib() override;
    void addColumns();
    ZVItemPtr listedItem(const ZVObjectPtr &object) const override;
    void showSelectedItem(const ZVItemPtr &item) override;
    void setUsersBoughtViewState();
    void collapsibleStateDidChange();

    QWidget *_usersBoughtContentView = nullptr;
    ZVSplitView *_mainSplitView = nullptr;
    QPointer<ZVReleaseDetailController> _releaseDetailController;
    QPointer<ZVUsersBoughtController> _usersBoughtController;
    QAbstractButton *_toggleButton = nullptr;
    QList<zv::ObserverToken> _observers;
    quint64 _defaultsObserver = 0;
};
