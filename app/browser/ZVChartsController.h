#pragma once

#include "ZVController.h"
#include "ZVTableViewDelegate.h"

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"

#include <QList>
#include <QMenu>
#include <QPointer>

class ZVChartDetailController;
class ZVSplitView;
class ZVTableView;

namespace zv {
class ArrayController;
}

// The list of store charts that the catalogue pages embed: a table of charts (newest first)
// above a chart pane for the selected one. Main thread only.
class ZVChartsController : public ZVController, public ZVTableViewDelegate
{
    Q_OBJECT

public:
    static inline const QString kPlayedStatusColumn = QStringLiteral("Played Status");
    static inline const QString kFlagsColumn = QStringLiteral("Flags");

    explicit ZVChartsController(QObject *parent = nullptr);
    ~ZVChartsController() override;

    // Replaces the rows and selects the chart (or, for null, the first row).
    void setCharts(const QList<ZVChartPtr> &charts, const ZVChartPtr &select = nullptr);
    QList<ZVChartPtr> charts() const;
    void clear() override;
    void makeActive() override;
    bool containsItem(const ZVObjectPtr &item) const override;
    // Nothing at all for a track that was not played from a chart.
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;

    ZVTableView *chartsTableView() const { return _chartsTableView; }
    zv::ArrayController *chartsController() const { return _chartsController; }
    ZVChartDetailController *chartDetailController() const { return _chartDetailController; }
    QMenu *ofInterestContextMenu() const { return _ofInterestContextMenu; }

    QString tableToolTip(ZVTableView *table, const QString &columnIdentifier, int row) override;
    void tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                              int row) override;

private:
    void awakeFromNib() override;
    void selectionDidChange();

    QPointer<ZVTableView> _chartsTableView;
    QPointer<zv::ArrayController> _chartsController;
    ZVSplitView *_chartsSplitView = nullptr;
    QWidget *_chartDetailContentView = nullptr;
    QPointer<QMenu> _ofInterestContextMenu;
    QPointer<ZVChartDetailController> _chartDetailController;
    QList<zv::ObserverToken> _observers;
};
