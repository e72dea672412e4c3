#pragma once

#include "ZVContextChangeObserver.h"

#include "foundation/NotificationCenter.h"
#include "objectstore/ManagedObject.h"
#include "ui/ArrayController.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringMatcher>
#include <QWidget>

#include <optional>

class QLineEdit;
class QStandardItemModel;
class ZVManagedObjectFeed;
class ZVOfInterestFilterBar;
class ZVOfInterestFilterCell;
class ZVOutlineView;
class ZVOutlineViewGroupCell;
class ZVRolloverButton;

namespace zv {
class ArrayController;
class ManagedObjectContext;
} // namespace zv

// Posted with the filter controller as object, no user information, after Reset.
inline constexpr zv::NotificationName ZVOfInterestFilterControllerDidResetFilters{
    "ZVOfInterestFilterControllerDidResetFilters"};

// What the filter lets through, with its values bound: the identifiers of the selected
// entry's rows (one set; absent without an entry that has rows) and the search text, matched
// case-insensitively in memory against the decoded store object (releases: its name, its
// label's name and any performer's name; charts: its name and its information).
struct ZVOfInterestFilterPredicate
{
    int filterType = 0;
    bool hasIdentifiers = false;
    QSet<qint64> identifiers;
    QString text;
    // Made by prepare: the rows' entity with the positions of "identifier" and "object" in
    // its attributes (rows of another entity are read by name), and the text's matcher, its
    // case folding done once.
    const zv::EntityDescription *rowEntity = nullptr;
    int identifierIndex = -1;
    int objectIndex = -1;
    QStringMatcher textMatcher;

    // Called once the text is bound, before the identifiers are read and evaluate runs.
    void prepare(const zv::EntityDescription *entity);
    // The row's "identifier" in its stored form (0 without one).
    qint64 identifierOf(const zv::ManagedObject &row) const;
    bool evaluate(const zv::ManagedObjectPtr &row) const;
    bool evaluate(const zv::ManagedObject &row) const;
};

// The filter side bar of the releases of interest: a bar with a search field and a reset
// button above an outline of the artists, labels and genres of interest that have rows, each
// with a count badge, under headings that a click opens and closes (kept in the defaults). An
// entry, a text or both narrow the content controller; Reset clears. Main thread only.
class ZVOfInterestFilterController : public QObject
{
    Q_OBJECT

public:
    explicit ZVOfInterestFilterController(QObject *parent = nullptr);
    ~ZVOfInterestFilterController() override;

    QWidget *view() const { return _view; }
    ZVOutlineView *categoryOutlineView() const { return _outline; }
    ZVOutlineViewGroupCell *groupCell() const { return _groupCell; }
    QLineEdit *searchField() const { return _searchField; }
    ZVRolloverButton *resetButton() const { return _resetButton; }
    zv::ArrayController *performersController() const { return _controllers[0]; }
    zv::ArrayController *labelsController() const { return _controllers[1]; }
    zv::ArrayController *genresController() const { return _controllers[2]; }

    void setContext(zv::ManagedObjectContext *context);
    zv::ArrayController *contentController() const { return _contentController; }
    void setContentController(zv::ArrayController *controller) { _contentController = controller; }
    int filterType() const { return _filterType; }
    void setFilterType(int type);

    // The predicate of the current selection and text (also set on the content controller by
    // applyFilter); none when the filter lets everything through.
    std::optional<ZVOfInterestFilterPredicate> currentPredicate() const;
    void applyFilter();
    void doSearch(QObject *sender = nullptr);
    void resetFilters(QObject *sender = nullptr);
    void reloadData();
    void updateControllerFetchPredicates();

    // The selected entry (a stored performer, label or genre), or null.
    zv::ManagedObjectPtr selectedEntry() const;
    // Selects the entry's row (null or a heading deselects); answers whether it is listed.
    bool selectEntry(const zv::ManagedObjectPtr &entry);
    // The number of rows of the entry for the filter type.
    static int counterValue(const zv::ManagedObjectPtr &entry, int filterType);
    // The user-defaults key of the open headings (each kept as the keyed archive of its text);
    // without it every heading is open.
    static QString expandedHeadingsDefaultsKey();

Q_SIGNALS:
    // The filter predicate of the content controller was set again from the entry and text.
    void filterDidChange();

private:
    void reloadOutline();
    void contextDidChange(const zv::Notification &notification);
    void outlineSelectionChanged();
    void saveExpandedHeadings();
    void restoreExpandedHeadings();

    // Held by the screen it is put into once it is there.
    QPointer<QWidget> _view;
    ZVOfInterestFilterBar *_bar = nullptr;
    QLineEdit *_searchField = nullptr;
    ZVRolloverButton *_resetButton = nullptr;
    ZVOutlineView *_outline = nullptr;
    QStandardItemModel *_model = nullptr;
    ZVOfInterestFilterCell *_filterCell = nullptr;
    ZVOutlineViewGroupCell *_groupCell = nullptr;
    zv::ArrayController *_controllers[3] = {};
    ZVManagedObjectFeed *_feeds[3] = {};
    QPointer<zv::ArrayController> _contentController;
    zv::ManagedObjectContext *_context = nullptr;
    int _filterType = 0;
    bool _reloading = false;
    ZVContextChangeObserver _contextChanges;
};
