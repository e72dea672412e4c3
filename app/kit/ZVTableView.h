#pragma once

#include "ZVInterfacePointer.h"
#include "ZVTableCell.h"
#include "ZVTableColumn.h"

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"
#include "ui/Responder.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QVariant>

class QMenu;
class QMimeData;
class ZVTableModel;
class ZVTableViewCornerView;
class ZVTableViewDelegate;
class ZVTableViewHeaderView;

namespace zv {
class ArrayController;
}

// Posted with the table as object and {"tableColumn": the column's identifier} when a
// column of a table is shown or hidden through its columns menu.
inline constexpr zv::NotificationName ZVTableViewColumnHideStateDidChangeNotification{
    "ZVTableViewColumnHideStateDidChangeNotification"};

// The item list of every browsing, crate, of-interest, download and playlist screen. Its rows
// are the arranged rows of an array controller; each row leads through the prefix (a key
// path, "self" after creation) to a store item. On top of a table view it adds what those
// lists share:
// - rows tinted for bought, restricted, crated and of-interest items, alternating stripes
//   (also below the last row) and a selection drawn active only while the table has the
//   focus of the active window of the active application;
// - Return (and keypad Enter) and double-click play or queue through the player, Space
//   starts or stops playback; the actions below through the responder chain;
// - copy of items and links, drags of the item archive and its links;
// - a context menu, a columns menu whose hidden state is shared by every table with the same
//   autosave name, and column layouts saved by column identifier;
// - the hover protocol of link cells (ZVTableCell): the hovered row, column and line, a press
//   on a link tracked to its release.
// Main thread only.
class ZVTableView : public QTableView, public zv::Responder
{
    Q_OBJECT

public:
    // Roles of the table's model: the arranged row object, and its item through the prefix.
    // CellEnabledRole: whether a cell's control takes clicks (the table delegate's answer).
    enum Role { RowObjectRole = Qt::UserRole + 1, ItemRole, CellEnabledRole };

    explicit ZVTableView(QWidget *parent = nullptr);
    ~ZVTableView() override;

    QObject *responderObject() override { return this; }

    // The rows (not owned; the table follows its changes).
    zv::ArrayController *controller() const { return _controller; }
    void setController(zv::ArrayController *controller);

    QString prefix() const { return _prefix; }
    void setPrefix(const QString &prefix);

    // An object owners may keep with the table; the table never uses it.
    QObject *eventDelegate() const { return _eventDelegate; }
    void setEventDelegate(QObject *delegate) { _eventDelegate = delegate; }
    // The owner asked about keys, removal and information (not owned; a QObject).
    ZVTableViewDelegate *tableDelegate() const;
    void setTableDelegate(ZVTableViewDelegate *delegate);

    bool highlightItemsOfInterest() const { return _highlightOfInterest; }
    void setHighlightItemsOfInterest(bool on);
    bool highlightItemsInCrate() const { return _highlightInCrate; }
    void setHighlightItemsInCrate(bool on);
    bool highlightItemsPurchased() const { return _highlightPurchased; }
    void setHighlightItemsPurchased(bool on);
    bool highlightItemsRestricted() const { return _highlightRestricted; }
    void setHighlightItemsRestricted(bool on);

    // --- columns
    void addColumn(const ZVTableColumn &column);
    int columnCount() const { return int(_columns.size()); }
    const ZVTableColumn &column(int logicalIndex) const { return _columns.at(logicalIndex); }
    // The logical index of the column with that identifier, or -1.
    int columnWithIdentifier(const QString &identifier) const;
    ZVTableCell *cellForColumn(int logicalIndex) const;
    void setHeaderImageNamed(const QString &imageName, const QString &identifier);
    // The column whose sort key path is the controller's primary sort, or -1; and its order.
    int sortedColumn(bool *ascending = nullptr) const;
    // Shows or hides a column without telling other tables.
    void setColumnHiddenByIdentifier(const QString &identifier, bool hidden);
    // The narrowest a column gets: its minimum width, and never less than its header title.
    int minimumWidthForColumn(int logicalIndex) const;
    // Fits the shown columns to the view's width: the text columns share what room there is
    // (down to their minimum), the others keep their width. Done as the view changes width
    // and as columns show or hide.
    void fitColumnsToWidth();
    // On by default; off for a table whose owner fits its columns itself.
    void setFitsColumnsToWidth(bool fits) { _fitsColumnsToWidth = fits; }

    // The name under which the column layout is saved and that tables share column state
    // by; empty (the default) saves nothing and shares nothing. Setting it restores a saved
    // layout: the order and widths of "NSTableView Columns <name>", the hidden columns of
    // "NSTableView Hidden Columns <name>" and the sort of "NSTableView Sort Ordering <name>";
    // columns the layout does not name keep their defaults, names of columns that are gone
    // are skipped.
    QString autosaveName() const { return _autosaveName; }
    void setAutosaveName(const QString &name);

    // The context menu (not owned).
    QMenu *tableMenu() const;
    void setTableMenu(QMenu *menu);

    // --- rows and items
    int rowCount() const;
    QVariant rowObject(int row) const;
    // The row's object through the prefix, as a store object when it is one.
    QVariant itemValue(int row) const;
    ZVObjectPtr objectAtRow(int row) const;
    // The store items of the selected rows, in row order.
    QList<ZVObjectPtr> selectedItems() const;
    // Selected rows in row order.
    QList<int> selectedRows() const;
    // The row of the last clicked link (or row), for cell actions; -1 when none.
    int clickedRow() const { return _clickedRow; }

    // Whether a row draws as highlighted: selected, with the focus of its window on the table.
    bool isRowHighlighted(int row) const;
    // Whether the selection is drawn in the active colour: the table has the focus of the
    // active window while the application is active.
    bool drawsActiveSelection() const;

    // --- actions (also through the responder chain by their names: "listen:" and the rest)
    void listen(QObject *sender);
    void addToPlaylist(QObject *sender);
    void handleDoubleClick(QObject *sender);
    void removeSelectedItems(QObject *sender);
    void showInfo(QObject *sender);
    void searchForSimilar(QObject *sender);
    void copy(QObject *sender);
    void copyLink(QObject *sender);
    // The sender is a QAction whose data is a column identifier.
    void showColumn(QObject *sender);
    void hideColumn(QObject *sender);

    // Appends one checkable entry per column in table order (checked when visible); the
    // caller empties the menu first.
    void updateEnableColumnsMenu(QMenu *menu);

    // The link forms of the selected items: text/html (the links joined by "<br/>"),
    // text/uri-list (the first item's link) and text/plain (the links joined by "\n").
    // declareTypes clears what the data held first.
    void writeLinkForFirstSelectedObjectToPasteBoard(QMimeData *data, bool declareTypes) const;
    // What a drag of those rows carries: the keyed archive of their items under
    // ZVItemPboardType and their link forms; null when the items cannot be archived.
    QMimeData *mimeDataForRows(const QList<int> &rows) const;

    // --- hover
    void startTracking();
    void resetTracking();
    void stopTracking();
    // Redraws a cell.
    void updateCell(int row, int column);
    int mouseRow() const { return _hover.row; }
    // The hovered line of that cell, or -1.
    int hoveredPart(int row, int column) const;
    // The pressed link's cell and whether the mouse is over one of its links, or row -1.
    int pressedRow() const { return _press.row; }
    bool pressedInside() const { return _press.inside; }

    // Responder.
    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;
    // Copy and Copy Link want a selected row.
    bool validateAction(const QString &action, QObject *item) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class ZVTableModel;

    struct Hover
    {
        int row = -1;
        int column = -1;
        int part = -1;
    };
    struct Press
    {
        int row = -1;
        int column = -1;
        bool inside = false;
    };

    void paintRows(QPainter &painter, const QRect &clip);
    QList<ZVObjectPtr> itemsAtRows(const QList<int> &rows) const;
    void arrangedObjectsDidChange();
    void controllerSelectionDidChange();
    void viewSelectionDidChange();
    void sortIndicatorDidChange(int logicalIndex, Qt::SortOrder order);
    // The link of the cell under a point (viewport coordinates), for hover or hit.
    const ZVCellLink *linkAt(const QList<ZVCellLink> &links, const QPointF &point,
                             bool tracking) const;
    QList<ZVCellLink> linksOfCell(int row, int column) const;
    void updateHover(const QPoint &viewportPosition);
    void updateHoverFromCursor();
    void setHover(const Hover &hover);
    void columnHideStateDidChange(const zv::Notification &notification);
    void setColumnHidden(int logicalIndex, bool hidden, bool notify);
    void scheduleLayoutSave();
    void saveLayout();
    void restoreLayout();
    QModelIndex modelIndex(int row, int column) const;
    // The tables that exist, so that a notification's object is only taken for a table when
    // it is one.
    static QSet<const ZVTableView *> &liveTables();

    QPointer<zv::ArrayController> _controller;
    ZVTableModel *_model = nullptr;
    ZVTableViewHeaderView *_header = nullptr;
    ZVTableViewCornerView *_cornerView = nullptr;
    QList<ZVTableColumn> _columns;
    QString _prefix = QStringLiteral("self");
    QPointer<QObject> _eventDelegate;
    ZVInterfacePointer<ZVTableViewDelegate> _tableDelegate;
    QPointer<QMenu> _tableMenu;
    QString _autosaveName;
    bool _highlightOfInterest = false;
    bool _highlightInCrate = false;
    bool _highlightPurchased = false;
    bool _highlightRestricted = false;
    bool _syncingSelection = false;
    bool _restoringLayout = false;
    bool _fittingColumns = false;
    bool _fitsColumnsToWidth = true;
    bool _layoutSaveScheduled = false;
    bool _trackingStopped = false;
    Hover _hover;
    Press _press;
    int _clickedRow = -1;
    zv::ObserverToken _columnObserver = 0;
    zv::ObserverToken _themeObserver = 0;
};
