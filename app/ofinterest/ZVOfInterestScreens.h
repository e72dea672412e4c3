#pragma once

#include "ZVTableView.h"
#include "ZVView.h"

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"
#include "objectstore/ManagedObject.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;
class ZVChartDetailController;
class ZVManagedObjectFeed;
class ZVOfInterestController;
class ZVOfInterestFilterController;
class ZVPlayerContentProvider;
class ZVReleaseDetailController;
class ZVSearchBarController;
class ZVSplitView;

namespace zv {
class ManagedObjectContext;
} // namespace zv

// The Releases and Charts screens of the OF INTEREST section, built once, and what their
// lists do. Each is a list of the rows of interest above a detail pane; the releases have the
// filter side bar (with the bottom bar's button that shows or hides it), the charts a search
// bar. A selected row shows its release or chart in the pane and is marked viewed; the pane
// lets go of a release the filter hides and shows it again when the filter is reset; rows are
// removed with the selection moving on, marked viewed or played all at once, and the
// selections are saved at quitting and restored from the defaults. The screens' widgets
// belong to their views, which this deletes with the parts that fill them. Owned by the
// of-interest controller, which is the tables' delegate. Main thread only.
class ZVOfInterestScreens
{
    Q_DECLARE_TR_FUNCTIONS(ZVOfInterestController)

public:
    explicit ZVOfInterestScreens(ZVOfInterestController &controller);
    ~ZVOfInterestScreens();

    ZVView *releasesView() const { return _releasesView; }
    ZVView *chartsView() const { return _chartsView; }
    ZVPlayerContentProvider *releases() const { return _releases.get(); }
    ZVPlayerContentProvider *charts() const { return _charts.get(); }
    ZVTableView *releasesTable() const { return _releasesTable; }
    ZVTableView *chartsTable() const { return _chartsTable; }
    ZVOfInterestFilterController *filterController() const { return _filterController; }
    ZVSplitView *filterSplitView() const { return _filterSplitView; }
    ZVSearchBarController *searchBar() const { return _searchBar; }
    ZVReleaseDetailController *releaseDetailController() const { return _releaseDetailController; }
    ZVChartDetailController *chartDetailController() const { return _chartDetailController; }
    QAbstractButton *collapseButton() const { return _collapseButton; }
    // Follows the lists' selections, the filter's divider and the filters' resets.
    void observe();
    // The list and pane divider of the screen with this view.
    ZVSplitView *splitViewOf(const ZVView *view) const;

    // The lists, the filter's counts and the panes follow this context (null: none); the
    // panes forget what they showed.
    void setContext(zv::ManagedObjectContext *main);
    void forgetShownItems();

    void selectRow(ZVPlayerContentProvider *rows, ZVTableView *table, qsizetype index);
    // Deletes the table's selected rows from the store; the row after them is selected, or
    // the last, and an empty list empties its pane.
    void removeSelectedItems(ZVTableView *table, zv::ManagedObjectContext &main);
    // Sets the key ("viewed", "played") on every shown row of the list.
    void markAll(bool releases, const char *key);
    // The filter (releases) or the search bar (charts) was reset: the pane's item is
    // selected again.
    void filterDidReset(bool releases);
    // The listed releases work out their relevance again (the criteria changed).
    void forgetListedRelevance();
    void saveSelections();
    // Selects the saved rows, or the first ones when none were saved; a list that has a
    // selection keeps it.
    void loadSelections(zv::ManagedObjectContext *main);

private:
    void buildReleasesScreen();
    void buildChartsScreen();
    void releaseSelectionChanged();
    void chartSelectionChanged();
    // The row's item has been seen.
    void markViewed(const zv::ManagedObjectPtr &row);
    // The pane shows no release the list no longer holds: one the filter hides, or one a
    // refetch left out (deleted meanwhile, as by the purge at start).
    void releasesFilterDidChange();
    // The same for the charts' pane.
    void chartsDidChange();

    ZVOfInterestController &_controller;

    QPointer<ZVView> _releasesView;
    std::shared_ptr<ZVPlayerContentProvider> _releases;
    ZVManagedObjectFeed *_releasesFeed = nullptr;
    QPointer<ZVTableView> _releasesTable;
    ZVOfInterestFilterController *_filterController = nullptr;
    ZVSplitView *_releasesSplitView = nullptr;
    ZVSplitView *_filterSplitView = nullptr;
    QPointer<QAbstractButton> _collapseButton;
    ZVReleaseDetailController *_releaseDetailController = nullptr;

    QPointer<ZVView> _chartsView;
    std::shared_ptr<ZVPlayerContentProvider> _charts;
    ZVManagedObjectFeed *_chartsFeed = nullptr;
    QPointer<ZVTableView> _chartsTable;
    ZVSearchBarController *_searchBar = nullptr;
    ZVSplitView *_chartsSplitView = nullptr;
    ZVChartDetailController *_chartDetailController = nullptr;

    ZVReleasePtr _selectedRelease;
    ZVChartPtr _selectedChart;
    QList<zv::ObserverToken> _observers;
};
