/*
 * Builds a split view with a table of labels beside a single label page and keeps that page on the
 * table's selection. The array controller holds and sorts the rows; its selection signal leads to
 * selectionDidChange(), which shows the page for the first selected label or hides it. Questions
 * about items, the accessory view and the bottom bar are passed on to the page.
 */
#include "ZVLabelsController.h"
#include "ZVServices.h"

#include "ZVItemMenuEntries.h"

#include "ZVListSupport.h"

#include "AppControllerInterface.h"
#include "ZVLabel.h"
#include "ZVLabelPage.h"
#include "ZVSplitView.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "FlushLayout.h"
#include "ZVView.h"
#include "ui/ArrayController.h"

#include <QVBoxLayout>

ZVLabelsController::ZVLabelsController(QObject *parent)
    : ZVController(parent)
{
    auto *view = new ZVView;
    auto *layout = zv::flushColumn(view);
    _splitView = new ZVSplitView(Qt::Horizontal, view);
    _labelsController = new zv::ArrayController(this);
    _labelsTableView = new ZVTableView(_splitView);
    _labelsTableView->setController(_labelsController);
    _labelsTableView->addColumn(ZVTableColumn::sorted(QStringLiteral("Label"), tr("Label"),
                                                      QStringLiteral("name"),
                                                      new ZVStandardTextCell, 230));
    _labelContentView = new QWidget(_splitView);
    zv::flushColumn(_labelContentView);
    _splitView->addWidget(_labelsTableView);
    _splitView->addWidget(_labelContentView);
    layout->addWidget(_splitView);
    auto *menu = new QMenu(_labelsTableView);
    _ofInterestContextMenu = menu->addMenu(tr("Of Interest"));
    // Labels are neither played nor put into crates.
    ZVItemMenuEntries::prepend(menu, _labelsTableView,
                               ZVItemMenuEntries::ShowInfo | ZVItemMenuEntries::Copy
                                   | ZVItemMenuEntries::CopyLink);
    _labelsTableView->setTableMenu(menu);
    // The view's delegate is the list (for its moves); the base's wake-up is not run: no
    // spinner, no theme following, no observations.
    setView(view);

    _labelsTableView->setEventDelegate(this);
    _labelsTableView->setTableDelegate(this);
    _labelsTableView->setHighlightItemsOfInterest(true);
    _labelsController->setSortDescriptors(
        {{QStringLiteral("name"), true, zv::SortComparison::CaseInsensitiveCompare}});
    connect(_labelsController, &zv::ArrayController::selectionIndexesChanged, this,
            [this] { selectionDidChange(); });
    _labelController = ZVLabelPage::make(this);
    _labelController->setAutomaticallyMakeViewActive(false);
    _labelContentView->layout()->addWidget(_labelController->view());
    // The page starts empty and hidden, the same state selectionDidChange() gives it when no label
    // is selected.
    _labelController->clear();
    _labelController->view()->hide();
    // With stretch factors 0 and 1 the extra width of a larger window goes to the label page,
    // while the table keeps its width.
    _splitView->setSizes({250, 550});
    _splitView->setStretchFactor(0, 0);
    _splitView->setStretchFactor(1, 1);
    ZVServices::attachOfInterestMenu(_ofInterestContextMenu);
}

void ZVLabelsController::setLabels(const QList<ZVLabelPtr> &labels, const ZVLabelPtr &select)
{
    _labelsController->setContent(zvObjectVariantList(labels));
    int row = 0;
    if (select) {
        // The label is looked up in the arranged rows, not in the argument, because sorting by
        // name moves rows: for "Zed", "Alpha" with "Zed" to select, the argument has it at 0 but
        // the table at 1. If no row is equal, the loop ends with row at rows.size(), one past the
        // last row.
        const QList<ZVLabelPtr> rows = this->labels();
        for (row = 0; row < rows.size(); ++row)
            if (rows.at(row)->isEqual(select.get()))
                break;
    }
    // When setSelectionIndex() returns false, the page is updated directly, so it doesn't depend
    // on the selection signal to match the new rows.
    if (!_labelsController->setSelectionIndex(row))
        selectionDidChange();
    makeActive();
}

QList<ZVLabelPtr> ZVLabelsController::labels() const
{
    return ZVListSupport::arrangedObjectsOfClass<ZVLabel>(*_labelsController);
}

void ZVLabelsController::clear()
{
    _labelsController->setContent({});
}

void ZVLabelsController::makeActive()
{
    _labelsTableView->setFocus(Qt::OtherFocusReason);
}

bool ZVLabelsController::containsItem(const ZVObjectPtr &item) const
{
    return _labelController->containsItem(item);
}

void ZVLabelsController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    _labelController->showDetailsOfCurrentPlayingTrack(sender);
}

QWidget *ZVLabelsController::accessoryView() const
{
    return _labelController->accessoryView();
}

void ZVLabelsController::showStatusInBottomBar()
{
    // The pointer is null until the constructor has made the page, and again once the page is
    // destroyed.
    if (_labelController)
        _labelController->showStatusInBottomBar();
}

void ZVLabelsController::selectionDidChange()
{
    const QVariantList selected = _labelsController->selectedObjects();
    // Only the first selected row counts. An empty selection and a row that is not a ZVLabel both
    // give null, which clears and hides the page.
    const ZVLabelPtr label
        = selected.isEmpty() ? nullptr : zvObjectFromVariant<ZVLabel>(selected.first());
    if (!label) {
        _labelController->clear();
        _labelController->view()->hide();
    } else {
        _labelController->view()->show();
        _labelController->setLabel(label);
    }
}
