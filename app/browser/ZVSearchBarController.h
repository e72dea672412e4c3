#pragma once

#include "foundation/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QLineEdit;
class QWidget;
class ZVRolloverButton;

namespace zv {
class ArrayController;
}

// Posted (object: the bar controller) whenever a filter bar removes its filter.
inline constexpr zv::NotificationName ZVSearchBarControllerDidResetFilter{
    "ZVSearchBarControllerDidResetFilter"};

// The filter bar a screen slides in above one of its lists: typing keeps the rows whose
// name, mix name, label, genre, performers or description (by type) contain the text, case
// folded. The text is only ever a value compared with the rows' fields. Main thread only.
class ZVSearchBarController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBarHeight = 28;

    explicit ZVSearchBarController(QObject *parent = nullptr);
    ~ZVSearchBarController() override;

    // The bar's own view (owned; in the relative view's superview while shown).
    QWidget *view() const { return _view; }

    QWidget *relativeView() const { return _relativeView; }
    void setRelativeView(QWidget *view) { _relativeView = view; }
    zv::ArrayController *arrayController() const { return _arrayController; }
    void setArrayController(zv::ArrayController *controller) { _arrayController = controller; }
    QLineEdit *searchField() const { return _searchField; }
    ZVRolloverButton *closeButton() const { return _closeButton; }

    // The key path from a row to the store object searched: "track", "object" or "self".
    QString prefix() const { return _prefix; }
    void setPrefix(const QString &prefix) { _prefix = prefix; }
    // 0 tracks, 1 releases, 2 charts.
    int searchType() const { return _searchType; }
    void setSearchType(int type) { _searchType = type; }

    // The key paths searched for the prefix and type, those matched against any of a list's
    // members marked with a leading "ANY ".
    QStringList searchKeyPaths() const;

    void showSearchBar(QObject *sender = nullptr);
    void hideSearchBar(QObject *sender = nullptr);
    void reset(QObject *sender = nullptr);
    void doSearch(QObject *sender = nullptr);
    void applyFilter();
    bool isShown() const;

private:
    // Whether the row's fields hold the text.
    bool matches(const QVariant &row, const QString &text) const;

    QWidget *_view = nullptr;
    QPointer<QWidget> _relativeView;
    QPointer<zv::ArrayController> _arrayController;
    QLineEdit *_searchField = nullptr;
    ZVRolloverButton *_closeButton = nullptr;
    QString _prefix = QStringLiteral("self");
    int _searchType = 0;
};
