#pragma once

#include "ZVController.h"
#include "ZVTableViewDelegate.h"

#include "ZVModelTypes.h"

#include <QList>
#include <QMenu>
#include <QPointer>

class ZVLabelPage;
class ZVSplitView;
class ZVTableView;

namespace zv {
class ArrayController;
}

// The list of record labels that the featured page embeds: a table of labels (by name) beside
// the page of the selected label; while the list is on screen the bottom bar shows that
// page's status. Main thread only.
class ZVLabelsController : public ZVController, public ZVTableViewDelegate
{
    Q_OBJECT

public:
    explicit ZVLabelsController(QObject *parent = nullptr);

    // Replaces the rows and selects the label (or, for null, the first row).
    void setLabels(const QList<ZVLabelPtr> &labels, const ZVLabelPtr &select = nullptr);
    QList<ZVLabelPtr> labels() const;
    void clear() override;
    void makeActive() override;

    // Answered by the label page.
    bool containsItem(const ZVObjectPtr &item) const override;
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;
    QWidget *accessoryView() const override;
    // In a superview: the bottom bar shows the label page's status.
    // The selected label's page status.
    void showStatusInBottomBar() override;

    ZVTableView *labelsTableView() const { return _labelsTableView; }
    zv::ArrayController *labelsController() const { return _labelsController; }
    ZVLabelPage *labelController() const { return _labelController; }
    ZVSplitView *splitView() const { return _splitView; }

private:
    void selectionDidChange();

    ZVSplitView *_splitView = nullptr;
    QPointer<ZVTableView> _labelsTableView;
    QPointer<zv::ArrayController> _labelsController;
    QWidget *_labelContentView = nullptr;
    QPointer<QMenu> _ofInterestContextMenu;
    QPointer<ZVLabelPage> _labelController;
};
