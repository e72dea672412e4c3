#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace zv {
class ArrayController;
}

// A filter bar for a list of store items held by an array controller: a group of genre
// choices ("All" first) and, at its right end, "Find:" with a search field and a close
// button. Shown above the list's view, it narrows the list to the chosen genre and to rows
// whose texts contain the typed text (without regard to case); closing it shows every row
// again. Names are compared as they stand ("*" and "?" are no wildcards) and the typed text is
// only ever a value, never part of the filter's form. Main thread only.
class ZVScopeBarController : public QObject
{
    Q_OBJECT

public:
    // The listed objects: 0 tracks, 1 releases, 2 charts; -1 until set.
    enum FilterType { NoFilter = -1, Tracks = 0, Releases = 1, Charts = 2 };
    static constexpr int kBarHeight = 25;

    explicit ZVScopeBarController(QObject *parent = nullptr);
    ~ZVScopeBarController() override;

    void setRelativeView(QWidget *view) { _relativeView = view; }
    void setArrayController(zv::ArrayController *controller) { _arrayController = controller; }
    int filterType() const { return _filterType; }
    void setFilterType(int type) { _filterType = type; }
    // The key path from a listed row to the store object ("self", or "object" for records).
    QString prefix() const { return _prefix; }
    void setPrefix(const QString &prefix) { _prefix = prefix; }

    void showScopeBar();
    void closeScopeBar();
    void doSearch();
    void reset();
    void applyFilter();
    void reloadScopeBar();

    // The bar's questions: groups (1, genres, for tracks and releases), a group's items
    // ("All" first, then the names sorted) and label; a choice.
    int numberOfGroups() const;
    QStringList itemsForGroup(int group) const;
    QString labelForGroup(int group) const;
    void selectItem(int group, const QString &item);

    bool isShown() const;
    QLineEdit *searchField() const { return _searchField; }
    QAbstractButton *closeButton() const { return _closeButton; }
    QString genreFilter() const { return _genreFilter; }

    static QString allItem();

private:
    void setupViews();
    QString keyPath(const QString &property) const;

    QPointer<QWidget> _relativeView;
    QWidget *_scopeBar = nullptr;
    QPointer<zv::ArrayController> _arrayController;
    QWidget *_accessoryView = nullptr;
    QLineEdit *_searchField = nullptr;
    QAbstractButton *_closeButton = nullptr;
    QHBoxLayout *_itemsLayout = nullptr;
    QLabel *_groupLabel = nullptr;
    QButtonGroup *_items = nullptr;
    QString _artistFilter;
    QString _labelFilter;
    QString _genreFilter;
    bool _scopeBarReloadInProgress = false;
    QString _prefix = QStringLiteral("self");
    int _filterType = NoFilter;
};
