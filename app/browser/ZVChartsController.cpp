#include "ZVChartsController.h"
#include "ZVServices.h"

#include "ZVItemMenuEntries.h"

#include "ListResources.h"
#include "ZVChart.h"
#include "ZVChartDetailController.h"
#include "ZVListSupport.h"
#include "ZVOfInterestFlagTransformer.h"
#include "ZVPerformerCell.h"
#include "ZVSplitView.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "ZVTrack.h"
#include "ZVTrackPriceReleasedCell.h"
#include "ZVView.h"
#include "ui/ArrayController.h"

#include <QHeaderView>
#include <QVBoxLayout>

ZVChartsController::ZVChartsController(QObject *parent)
    : ZVController(parent)
{
    zvInitListResources();
    ZVOfInterestFlagTransformer::registerOnce();
    auto *view = new ZVView;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _chartsSplitView = new ZVSplitView(Qt::Vertical, view);
    _chartsSplitView->setDividerThickness(ZVSplitView::kThickDividerThickness);
    _chartsController = new zv::ArrayController(this);
    _chartsTableView = new ZVTableView(_chartsSplitView);
    _chartsTableView->setController(_chartsController);
    _chartDetailContentView = new QWidget(_chartsSplitView);
    auto *content = new QVBoxLayout(_chartDetailContentView);
    content->setContentsMargins(0, 0, 0, 0);
    _chartsSplitView->addWidget(_chartsTableView);
    _chartsSplitView->addWidget(_chartDetailContentView);
    layout->addWidget(_chartsSplitView);
    auto *menu = new QMenu(_chartsTableView);
    _ofInterestContextMenu = menu->addMenu(tr("Of Interest"));
    ZVItemMenuEntries::prepend(menu, _chartsTableView);
    _chartsTableView->setTableMenu(menu);

    ZVTableView *table = _chartsTableView;
    table->verticalHeader()->setDefaultSectionSize(34);
    ZVTableColumn played(kPlayedStatusColumn, {}, QStringLiteral("self"),
                         QStringLiteral("ZVPlayedTransformer"), new ZVStandardTextCell, 22, 22);
    played.alignment = Qt::AlignCenter;
    table->addColumn(played);
    table->addColumn({QStringLiteral("Chart Name"),
                      tr("Chart Name"),
                      QStringLiteral("name"),
                      {},
                      new ZVStandardTextCell,
                      200,
                      20,
                      false,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("name")});
    table->addColumn({QStringLiteral("Artist"),
                      tr("Artist"),
                      QStringLiteral("self"),
                      {},
                      new ZVPerformerCell(QStringLiteral("All")),
                      160});
    table->addColumn({QStringLiteral("Added / Price"),
                      tr("Added / Price"),
                      QStringLiteral("self"),
                      {},
                      new ZVTrackPriceReleasedCell,
                      90,
                      20,
                      false,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("dateAdded"),
                      zv::SortComparison::Compare});
    ZVTableColumn flags(kFlagsColumn, {}, QStringLiteral("self"),
                        ZVOfInterestFlagTransformer::kName, new ZVStandardTextCell, 22, 22);
    flags.alignment = Qt::AlignCenter;
    table->addColumn(flags);

    setView(view);
    awakeFromNib();
}

ZVChartsController::~ZVChartsController()
{
    ZVListSupport::removeObservers(_observers);
}

void ZVChartsController::awakeFromNib()
{
    ZVController::awakeFromNib();
    ZVTableView *table = _chartsTableView;
    table->setHeaderImageNamed(QStringLiteral("played_header_16"), kPlayedStatusColumn);
    table->setHeaderImageNamed(QStringLiteral("flag_header_16"), kFlagsColumn);
    table->setEventDelegate(this);
    table->setTableDelegate(this);
    ZVListSupport::highlightItemStates(table);
    _chartsController->setSortDescriptors(
        {{QStringLiteral("dateAdded"), false, zv::SortComparison::Compare}});
    connect(_chartsController, &zv::ArrayController::selectionIndexesChanged, this,
            [this] { selectionDidChange(); });
    _chartDetailController = new ZVChartDetailController(this);
    _chartDetailContentView->layout()->addWidget(_chartDetailController->view());
    ZVServices::attachOfInterestMenu(_ofInterestContextMenu);
    _chartsSplitView->setSizes({300, 300});
    _chartsSplitView->setStretchFactor(0, 1);
    _chartsSplitView->setStretchFactor(1, 1);

    _observers += ZVListSupport::observePlayedAndRelevance(this, _chartsTableView,
                                                           _chartsController, kPlayedStatusColumn);
}

void ZVChartsController::setCharts(const QList<ZVChartPtr> &charts, const ZVChartPtr &select)
{
    _chartsController->setContentObjects(charts);
    _chartsTableView->resetTracking();
    int row = 0;
    if (select) {
        const QList<ZVChartPtr> rows = this->charts();
        for (row = 0; row < rows.size(); ++row)
            if (rows.at(row)->isEqual(select.get()))
                break;
    }
    if (!_chartsController->setSelectionIndex(row))
        selectionDidChange();
    makeActive();
}

QList<ZVChartPtr> ZVChartsController::charts() const
{
    return ZVListSupport::arrangedObjectsOfClass<ZVChart>(*_chartsController);
}

void ZVChartsController::clear()
{
    _chartsController->setContent({});
}

void ZVChartsController::makeActive()
{
    _chartsTableView->setFocus(Qt::OtherFocusReason);
}

bool ZVChartsController::containsItem(const ZVObjectPtr &item) const
{
    return ZVListSupport::arrangesItemOfClass<ZVChart>(*_chartsController, item);
}

void ZVChartsController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr current = ZVListSupport::currentTrack();
    const ZVChartPtr playing = current ? current->chart() : nullptr;
    if (!playing)
        return;
    if (ZVListSupport::selectObjectWithIdentifier<ZVChart>(*_chartsController, _chartsTableView,
                                                           playing->identifier())) {
        _chartDetailController->selectTrack(current);
        return;
    }
    ZVController::showDetailsOfCurrentPlayingTrack(sender);
}

void ZVChartsController::selectionDidChange()
{
    const QVariantList selected = _chartsController->selectedObjects();
    const ZVChartPtr chart
        = selected.isEmpty() ? nullptr : zvObjectFromVariant<ZVChart>(selected.first());
    if (!chart)
        _chartDetailController->clear();
    else
        _chartDetailController->setChart(chart);
}

QString ZVChartsController::tableToolTip(ZVTableView *, const QString &columnIdentifier, int row)
{
    const ZVChartPtr chart = zvObjectFromVariant<ZVChart>(_chartsController->arrangedObjectAt(row));
    if (!chart)
        return {};
    if (columnIdentifier == kPlayedStatusColumn)
        return ZVListSupport::playedStatusToolTip(*chart);
    if (columnIdentifier == kFlagsColumn)
        return ZVListSupport::flagsToolTip(*chart);
    return {};
}

void ZVChartsController::tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                                              int row)
{
    tableViewWillDisplayCell(table, columnIdentifier, row);
}
