#pragma once

#include "ZVController.h"
#include "ZVTableViewDelegate.h"

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"
#include "ui/ArrayController.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QVariantList>

class ZVItemDetailController;
class ZVSplitView;
class ZVTableView;

// What the store's item lists with a pane share: a table of one class of store items (newest
// first) over a pane that shows the selected one, the table's "Of Interest" menu, its played
// and flags columns with their tooltips, and the hand-off of the selection to the pane.
// Subclasses name the class and fill the pane. Main thread only.
class ZVItemListController : public ZVController, public ZVTableViewDelegate
{
    Q_OBJECT

public:
    static inline const QString kPlayedStatusColumn = QStringLiteral("Played Status");
    static inline const QString kFlagsColumn = QStringLiteral("Flags");

    ~ZVItemListController() override;

    void clear() override;
    void makeActive() override;
    bool containsItem(const ZVObjectPtr &item) const override;

    QMenu *ofInterestContextMenu() const { return _ofInterestContextMenu; }

    QString tableToolTip(ZVTableView *table, const QString &columnIdentifier, int row) override;
    void tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                              int row) override;

protected:
    explicit ZVItemListController(QObject *parent = nullptr);

    // The object as an item of the listed class, or null.
    virtual ZVItemPtr listedItem(const ZVObjectPtr &object) const = 0;
    // Hands the selected item (never null) to the pane.
    virtual void showSelectedItem(const ZVItemPtr &item) = 0;

    // Builds, inside parent, the vertical split of the table over the pane's area, with the
    // table's rows and menu; the pane comes in awakeList.
    ZVSplitView *buildList(QWidget *parent);
    // Gives the table its played and flags columns.
    void addPlayedColumn();
    void addFlagsColumn();
    // Wires the table, sorts the rows newest first by sortKey, embeds the pane under the table
    // and keeps the played column and the rows' relevance current.
    void awakeList(const QString &sortKey, ZVItemDetailController *pane);

    // Replaces the rows and selects the one equal to select (or, for null, the first row);
    // the table then takes the focus, unless the list or a controller it sits in does not
    // make its view active by itself.
    template<class T>
    void setRows(const QList<std::shared_ptr<T>> &rows, const ZVObjectPtr &select)
    {
        _rowsController->setContentObjects(rows);
        didReplaceRows(select);
    }
    // The row's object as an item of the listed class, or null.
    ZVItemPtr itemAtRow(int row) const;
    // Selects and shows the row of the listed item playing and selects the current track in
    // the pane; false when no row has it.
    bool selectPlayingItem(const ZVItemPtr &playing, const ZVTrackPtr &current);

    ZVTableView *listTableView() const { return _listTableView; }
    zv::ArrayController *rowsController() const { return _rowsController; }
    ZVSplitView *listSplitView() const { return _listSplitView; }

private:
    void didReplaceRows(const ZVObjectPtr &select);
    void selectionDidChange();

    QPointer<ZVTableView> _listTableView;
    QPointer<zv::ArrayController> _rowsController;
    ZVSplitView *_listSplitView = nullptr;
    QWidget *_paneContentView = nullptr;
    QPointer<QMenu> _ofInterestContextMenu;
    QPointer<ZVItemDetailController> _pane;
    QList<zv::ObserverToken> _observers;
};
