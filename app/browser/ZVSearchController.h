#pragma once

#include "ZVController.h"

#include "ZVAccessorDelegate.h"
#include "ZVModelTypes.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class ZVArtistController;
class ZVChartDetailController;
#include "ZVLabelPage.h"
class ZVReleaseDetailController;
class ZVSearchAccessor;
class ZVSelectionBar;
class ZVSplitView;
class ZVTableView;
class ZVView;

namespace zv {
class ArrayController;
}

// The page of a store search, shown in a browser tab: one search of the catalogue whose
// result pages are collected up to 200 results, listed sorted by kind (arrival order kept
// within a kind), narrowed locally by kind (section bar) and by text (filter field), with
// the selected result's details beside the list: a release (or a track's release, the track
// selected) or a chart in the detail panes, an artist or a label in an embedded page. The
// represented object is the query text; the browser finds search tabs by it. Main thread
// only.
class ZVSearchController : public ZVController, public ZVAccessorDelegate
{
    Q_OBJECT
    Q_PROPERTY(QString searchSummary READ searchSummary WRITE setSearchSummary NOTIFY
                   searchSummaryChanged)

public:
    static constexpr int kResultLimit = 200;
    // Section tags: "All", then one per kind.
    enum Section {
        AllSection = 1001,
        ArtistSection = 1002,
        LabelSection = 1003,
        ChartSection = 1004,
        ReleaseSection = 1005,
        TrackSection = 1006
    };

    // The results list's columns, found by identifier. Each kind section shows the columns
    // its list shows elsewhere; "All" the type, the name and the artists.
    static inline const QString kTypeColumn = QStringLiteral("Type");
    static inline const QString kNameColumn = QStringLiteral("Name");
    static inline const QString kTrackNameColumn = QStringLiteral("Track Name / Mix Name");
    static inline const QString kArtistRemixerColumn = QStringLiteral("Artist / Remixer");
    static inline const QString kReleaseNameColumn = QStringLiteral("Release Name");
    static inline const QString kLabelColumn = QStringLiteral("Label");
    static inline const QString kReleasedPriceColumn = QStringLiteral("Released / Price");
    static QStringList columnsForSection(int tag);

    explicit ZVSearchController(QObject *parent = nullptr);
    ~ZVSearchController() override;

    // Searches every kind for the text (the previous search and its results go).
    void searchForAllMatching(const QString &query);
    // type: 0 every kind, 1 releases, 2 tracks, 3 charts, 4 artists, 5 labels; any other
    // value sends nothing. The page opens a browser tab of its own first.
    void searchType(int type, const QString &query);

    // Ends the search and empties the page.
    void cancel() override;
    bool isSearching() const { return !_searchFinished; }
    bool searchFinished() const { return _searchFinished; }
    bool searchLimitReached() const { return _searchLimitReached; }
    QString searchSummary() const { return _searchSummary; }
    void setSearchSummary(const QString &summary);

    void doFilter(QObject *sender);
    void sectionSelected(QObject *sender);
    // The kind of the selected section and the filter field's text, as the array
    // controller's filter; none when neither narrows anything.
    void applyFilter();
    void updateSections();
    // Shows the columns of the section and hides the others.
    void showColumnsForSection(int tag);
    void tableViewSelectionDidChange();
    // Opens every selected result in a browser tab of its own.
    void openInSeperateTab(QObject *sender);
    void changeCurrentViewToView(QWidget *view);
    QWidget *accessoryView() const override;
    // The bottom bar shows the status of the artist's or label's page shown as the details;
    // the other details have none.
    void showStatusInBottomBar() override;

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

    // Every result received, in the order received.
    QVariantList resultsArray() const { return _resultsArray; }
    zv::ArrayController *resultsController() const { return _resultsController; }
    ZVTableView *resultsTableView() const { return _resultsTableView; }
    ZVSelectionBar *selectionBar() const { return _selectionBar; }
    QLineEdit *filterField() const { return _filterField; }
    QLabel *summaryLabel() const { return _summaryLabel; }
    ZVSplitView *splitView() const { return _splitView; }
    QWidget *contentView() const { return _contentView; }
    QWidget *currentView() const { return _currentView; }
    std::shared_ptr<ZVSearchAccessor> searchAccessor() const { return _searchAccessor; }
    ZVObjectPtr selectedObject() const { return _selectedObject; }
    ZVReleaseDetailController *releaseController() const { return _releaseController; }
    ZVChartDetailController *chartController() const { return _chartController; }
    // Null until an artist result is first shown.
    ZVArtistController *artistController() const { return _artistController; }
    ZVLabelPage *labelController() const { return _labelController; }

    // The last search this page started (its type and text), and how many it started.
    struct Search
    {
        int type;
        QString query;
    };
    std::optional<Search> lastSearch() const { return _lastSearch; }
    int searchesStarted() const { return _searchesStarted; }

    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

Q_SIGNALS:
    void searchSummaryChanged(const QString &summary);

protected:
    void awakeFromNib() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sends the search of the type (see searchType()) for the text on an accessor of its own,
    // the search in progress cancelled first; null, with nothing sent, for no such type.
    std::shared_ptr<ZVSearchAccessor> sendSearch(int type, const QString &query);
    // cancel() but for drawing the emptied page: a new search draws it with its first page.
    void endSearch();
    // Makes the search sent the page's own: its pages are listed from now on.
    void startSearch(int type, const QString &query, std::shared_ptr<ZVSearchAccessor> sent);
    void addColumns();
    void fitLastColumnToWidth();
    void clearResults();
    // The summary for the results received and, under a filter, the rows shown.
    void updateSummary();
    // Takes the details out of the detail area, as when nothing was ever selected.
    void clearDetails();
    // The artist's or label's page shown as the details, or null.
    ZVController *detailPageWithStatus() const;
    int selectedSectionTag() const;
    // Pages that come within a frame of the last one listed are listed together: the list,
    // its sections and the summary take them when the frame is over or the search ends, and
    // are drawn once. Listing and drawing each of them would only hold up the next.
    // lastPage: the search ends with this page (never held). Whether the page is held.
    bool holdPage(bool lastPage);
    // Lists the pages held.
    void listHeldPages();
    // The page emptied for a new search is drawn with the search's first page, or once a
    // frame has passed without one, or when the search ends: drawing it empty first would
    // hold the first page up for a picture no one sees.
    void holdEmptiedPage();
    void drawEmptiedPage();
    // Lists every result received, then tells the summary (after beforeSummary) and selects
    // the first row when none is.
    void showReceivedResults(const std::function<void()> &beforeSummary = {});
    // Lets go of the previous search's results on a worker: freeing a few hundred objects
    // would otherwise hold up the new search's first page.
    static void releaseInBackground(QVariantList results,
                                    std::shared_ptr<ZVSearchAccessor> accessor);

    QWidget *_contentView = nullptr;
    ZVTableView *_resultsTableView = nullptr;
    ZVSplitView *_splitView = nullptr;
    ZVSelectionBar *_selectionBar = nullptr;
    zv::ArrayController *_resultsController = nullptr;
    QLineEdit *_filterField = nullptr;
    QLabel *_summaryLabel = nullptr;
    QVariantList _resultsArray;
    std::shared_ptr<ZVSearchAccessor> _searchAccessor;
    bool _searchFinished = true;
    bool _searchLimitReached = false;
    // A page of the search has come (the summary speaks only then).
    bool _pageReceived = false;
    QString _searchSummary;
    ZVReleaseDetailController *_releaseController = nullptr;
    ZVChartDetailController *_chartController = nullptr;
    ZVArtistController *_artistController = nullptr;
    ZVLabelPage *_labelController = nullptr;
    ZVObjectPtr _selectedObject;
    QPointer<QWidget> _currentView;
    QMenu *_tableMenu = nullptr;
    std::optional<Search> _lastSearch;
    int _searchesStarted = 0;
    QTimer *_listingTimer = nullptr;
    QTimer *_emptiedPageTimer = nullptr;
    QElapsedTimer _lastPageListed;
    bool _pagesHeld = false;
    // Results received and not yet listed.
    bool _resultsPending = false;
};
