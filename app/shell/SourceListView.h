#pragma once

#include <QByteArray>
#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <functional>

#include "SourceListModel.h"

class QMenu;
class SourceItem;
class SourceListCell;


// The outline in the left pane of the main window: the tree of SourceItems of its model.
// Group rows (isGroupItem) are headers: they cannot be selected and have no tooltip and no
// context menu. Rows that are not expandable show no disclosure triangle and stay open.
// The list never takes the keyboard focus. It draws its selection itself, takes its
// background from the theme (active while the application is active and its window is the
// active window), hands drops to the controller of the row under them, and keeps the
// expanded rows in the user defaults once setAutosaveExpandedItems(true) is called.
class SourceListView : public QTreeView
{
    Q_OBJECT

public:
    explicit SourceListView(QWidget *parent = nullptr);
    ~SourceListView() override;

    // Whether the list has the focus because the user moved there by keyboard (Tab), not by
    // the window's activation or a screen letting it go.
    bool hasKeyboardFocus() const;

    // The tree of the list (made with the view; the view does not own another one).
    SourceListModel *controller() const { return _controller; }
    void setController(SourceListModel *controller);

    SourceListCell *sourceCell() const { return _sourceCell; }

    // The item of the one selected row, or none.
    SourceItem *selectedItem() const;

    // Where the row's title, icon and badge go: the view's own cell rectangle, except that
    // a group row without a disclosure triangle takes the triangle's room (12 points
    // further left and 12 wider).
    QRectF frameOfCell(const QModelIndex &index, const QRect &cellRect) const;
    // Whether the row is drawn with the selection highlight.
    bool isRowHighlighted(const QModelIndex &index) const;

    // Active look: the application is active and the list's window is the active window.
    bool isDrawingActive() const;
    QColor backgroundColour() const { return _backgroundColour; }

    // The context menu for a right click at a point of the viewport: none below the last
    // row or on a header; otherwise that row becomes the only selected row and its item's
    // menu is answered (none when the item has none).
    QMenu *menuForPosition(const QPoint &position);

    // The name under which the expanded rows are kept ("SourceList" by default).
    QString autosaveName() const { return _autosaveName; }
    void setAutosaveName(const QString &name) { _autosaveName = name; }
    // Switching it on restores the saved expanded rows (paths that no longer exist are
    // skipped); from then on every expand or collapse is saved, at the end of the event-loop
    // turn that made it (and when the view goes).
    void setAutosaveExpandedItems(bool autosave);
    // The user-defaults key of the expanded rows.
    QString expandedItemsDefaultsKey() const;

    // The archived index path that names a row across runs, and the row it names now.
    QByteArray persistentObjectForItem(const QModelIndex &index) const;
    QModelIndex itemForPersistentObject(const QByteArray &object) const;

    // The pasteboard types (MIME formats) the list takes drops of.
    void registerForDraggedTypes(const QStringList &types);

    // Redraws every row.
    void redisplay();

public Q_SLOTS:
    // Recomputes the background (application or window activation changed).
    void activeStateChanged();

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;
    QItemSelectionModel::SelectionFlags
    selectionCommand(const QModelIndex &index, const QEvent *event = nullptr) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private Q_SLOTS:
    void rowsWereInserted(const QModelIndex &parent, int first, int last);
    void modelWasReset();

private:
    void expandTree(const QModelIndex &index);
    bool isExpandableIndex(const QModelIndex &index) const;
    bool isInBranchArea(const QModelIndex &index, const QPoint &position) const;
    // A click left of a row that has no disclosure triangle there counts as a click on the
    // row: handle (the tree view's own handler) gets it moved inside the row. False, leaving
    // the event alone, for any other click.
    bool handleAsClickOnTheRow(QMouseEvent *event,
                               const std::function<void(QMouseEvent *event)> &handle);
    bool acceptsDragTypes(const QMimeData *data) const;
    // The row and child index a drop at the position goes to.
    void dropTarget(const QPoint &position, QModelIndex *item, int *childIndex) const;
    void itemExpandedStateChanged(const QModelIndex &index, bool expanded);
    void scheduleExpandedItemsSave();
    void saveExpandedItems();
    void restoreExpandedItems();

    QPointer<SourceListModel> _controller;
    SourceListCell *_sourceCell = nullptr;
    QColor _backgroundColour;
    QString _autosaveName = QStringLiteral("SourceList");
    bool _autosaveExpandedItems = false;
    bool _restoringExpandedItems = false;
    bool _expandedItemsSavePending = false;
    QStringList _draggedTypes;
    QPersistentModelIndex _dropTargetIndex;
    Qt::FocusReason _focusReason = Qt::OtherFocusReason;
};
