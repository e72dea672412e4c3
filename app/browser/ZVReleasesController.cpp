/*
 * Builds a releases list with its detail pane and a collapsible side panel, and keeps the three in
 * step. A selected row goes through showSelectedItem to the pane; when the pane has the complete
 * release it calls back, and the related releases found there go to the panel. The panel's
 * collapsed state runs in a circle between the split view and a user default, and a comparison in
 * setUsersBoughtViewState ends the circle. Construction has a fixed order: split views, view,
 * columns, then awakeFromNib, which uses them all.
 */
#include "ZVReleasesController.h"
#include "ZVServices.h"

#include "ZVHyperlinkTextCell.h"
#include "ZVItemState.h"
#include "ZVLabel.h"
#include "ZVListSupport.h"
#include "ZVProgressIndicator.h"
#include "ZVRelease.h"
#include "ZVSplitView.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "ZVTexturedButton.h"
#include "ZVTrack.h"
#include "ZVUsersBoughtController.h"
#include "FlushLayout.h"
#include "ZVView.h"
#include "foundation/UserDefaults.h"
#include "ui/ArrayController.h"

#include "ImageNamed.h"
#include "ZVFeature.h"

#include <QVBoxLayout>

namespace {

// The column layout installed here is the one awakeFromNib later adds the panel's view to.
QWidget *contentArea(QWidget *parent)
{
    auto *area = new QWidget(parent);
    zv::flushColumn(area, 0);
    return area;
}

} // namespace

ZVReleasesController::ZVReleasesController(QObject *parent)
    : ZVItemListController(parent)
{
    auto *view = new ZVView;
    auto *layout = zv::flushColumn(view);
    _mainSplitView = new ZVSplitView(Qt::Horizontal, view);
    _mainSplitView->setDividerThickness(ZVSplitView::kThickDividerThickness);
    ZVSplitView *releasesSplit = buildList(_mainSplitView);
    _usersBoughtContentView = contentArea(_mainSplitView);
    _mainSplitView->addWidget(releasesSplit);
    _mainSplitView->addWidget(_usersBoughtContentView);
    // Index 1 is the panel's area, the second widget added above, so the two addWidget calls must
    // keep their order.
    _mainSplitView->setCollapsibleSubviewIndex(1);
    _mainSplitView->setAnimateCollapse(false);
    layout->addWidget(_mainSplitView);

    // The bottom bar's image button that shows or hides the panel.
    auto *toggle = new ZVTexturedButton;
    toggle->setIcon(
        QIcon(QPixmap::fromImage(zvImageNamed(QStringLiteral("users_bought_toggle_16")))));
    toggle->setIconSize(QSize(16, 16));
    toggle->setFixedSize(28, 20);
    toggle->setControlSize(ZVControlSize::Small);
    _toggleButton = toggle;
    // The click moves only the split view; the default is written afterwards, when the split
    // view's state notification reaches collapsibleStateDidChange.
    connect(_toggleButton, &QAbstractButton::clicked, this,
            [this] { _mainSplitView->toggleCollapse(); });
    setAccessoryView(_toggleButton);

    setView(view);
    addColumns();
    // Called from the constructor, so this class's own override runs, even for a derived object.
    // It reads view()->width(), hence setView must come first.
    awakeFromNib();
}

ZVReleasesController::~ZVReleasesController()
{
    // The callbacks capture this, so both registrations have to end with the object.
    ZVListSupport::removeObservers(_observers);
    if (_defaultsObserver)
        zv::UserDefaults::standard().removeObserver(_defaultsObserver);
    // A button that was never placed in a parent widget has no other owner; one with a parent is
    // left to that parent.
    if (_toggleButton && !_toggleButton->parent())
        delete _toggleButton;
}

void ZVReleasesController::addColumns()
{
    ZVTableView *table = listTableView();
    addPlayedColumn();
    table->addColumn(ZVTableColumn::sorted(QStringLiteral("Release Name"), tr("Release Name"),
                                           QStringLiteral("name"), new ZVStandardTextCell, 180));
    table->addColumn(ZVListSupport::artistRemixerColumn());
    table->addColumn(ZVListSupport::performerColumn(QStringLiteral("Artist")));
    table->addColumn(ZVListSupport::performerColumn(QStringLiteral("Remixer")));
    // The table passed to the callback is ignored: showLabel finds the row from the list's own
    // table and its clicked row.
    table->addColumn(
        ZVListSupport::labelColumn([this](ZVTableView *) { showLabel(listTableView()); }));
    table->addColumn(ZVListSupport::releasedPriceColumn());
    addFlagsColumn();
    table->addColumn({QStringLiteral("Album Artwork"),
                      tr("Artwork"),
                      QStringLiteral("smallDisplayImage"),
                      {},
                      new ZVStandardTextCell,
                      40,
                      40});
}

void ZVReleasesController::awakeFromNib()
{
    ZVController::awakeFromNib();
    _releaseDetailController = new ZVReleaseDetailController(this);
    awakeList(QStringLiteral("dateReleased"), _releaseDetailController);
    // This object implements both delegate interfaces, so one registration brings the pane's task
    // start and finish as well as its report of a completed release.
    _releaseDetailController->setDelegate(this);
    _usersBoughtController = new ZVUsersBoughtController(this);
    _usersBoughtContentView->layout()->addWidget(_usersBoughtController->view());

    // The panel starts 130 points wide; the table and the pane share the left half and half.
    const int width = qMax(view()->width(), 600);
    // Widths under 600 count as 600: a view 500 wide gives the list 470 and the panel 130. With
    // stretch factors 1 and 0, later growth goes to the list.
    _mainSplitView->setSizes({width - 130, 130});
    _mainSplitView->setStretchFactor(0, 1);
    _mainSplitView->setStretchFactor(1, 0);
    // The stored state is applied before the observers below exist, so this first toggle isn't
    // written back to the default.
    setUsersBoughtViewState();
    _toggleButton->setToolTip(tr("Show or hide recommendations"));
    _toggleButton->setAccessibleName(_toggleButton->toolTip());

    _observers.append(zv::NotificationCenter::defaultCenter().addObserver(
        ZVSplitViewCollapsibleStateDidChangeNotification, _mainSplitView, this,
        [this](const zv::Notification &) { collapsibleStateDidChange(); }));
    _defaultsObserver = zv::UserDefaults::standard().addObserver(
        kUsersBoughtViewHiddenKey,
        [this](const QString &, const QVariant &) { setUsersBoughtViewState(); }, this);
}

// --- rows

ZVItemPtr ZVReleasesController::listedItem(const ZVObjectPtr &object) const
{
    // An object of another class gives null. The static casts in showLabel and showSelectedItem
    // rely on the items being releases.
    return std::dynamic_pointer_cast<ZVRelease>(object);
}

void ZVReleasesController::setReleases(const QList<ZVReleasePtr> &releases,
                                       const ZVReleasePtr &select)
{
    setRows(releases, select);
}

void ZVReleasesController::addReleases(const QList<ZVReleasePtr> &releases)
{
    zv::ArrayController *rows = rowsController();
    // Must be read before the rows are added; afterwards it could not tell a first batch from a
    // later one.
    const bool hadRows = rows->arrangedCount() > 0;
    rows->addObjects(zvObjectVariantList(releases));
    if (!hadRows)
        rows->setSelectionIndex(0);
    listTableView()->resetTracking();
}

QList<ZVReleasePtr> ZVReleasesController::releases() const
{
    return ZVListSupport::arrangedObjectsOfClass<ZVRelease>(*rowsController());
}

void ZVReleasesController::clear()
{
    ZVItemListController::clear();
    // The panel is filled from the pane's report of a completed release, so emptying the list has
    // to empty it separately.
    _usersBoughtController->setReleases({});
}

void ZVReleasesController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr current = ZVListSupport::currentTrack();
    if (!current)
        return;
    // If the playing track's release can't be selected in this list, the base controller's way of
    // showing it is used.
    if (!selectPlayingItem(current->releaseInfo(), current))
        ZVController::showDetailsOfCurrentPlayingTrack(sender);
}

void ZVReleasesController::showLabel(QObject *)
{
    // Uses the row that was clicked, which need not be the selected one. A null item stays null
    // through the cast and nothing is opened.
    const auto release
        = std::static_pointer_cast<ZVRelease>(itemAtRow(listTableView()->clickedRow()));
    if (release)
        ZVServices::showLabel(release->label(), true);
}

void ZVReleasesController::showSelectedItem(const ZVItemPtr &item)
{
    _releaseDetailController->setReleaseInfo(std::static_pointer_cast<ZVRelease>(item));
}

void ZVReleasesController::releaseDetailControllerDidLoadDetailsForRelease(
    ZVReleaseDetailController *, const ZVReleasePtr &release)
{
    // A release without a "Release" feature gives null here and so an empty list below, which
    // clears the previous release's suggestions from the panel.
    const ZVFeaturePtr feature
        = release ? release->features().value(QStringLiteral("Release")) : nullptr;
    QList<ZVReleasePtr> others;
    if (feature)
        for (const ZVObjectPtr &item : feature->items())
            if (ZVReleasePtr other = std::dynamic_pointer_cast<ZVRelease>(item))
                others.append(other);
    _usersBoughtController->setReleases(others);
}

void ZVReleasesController::controllerDidStartTask(ZVController *)
{
    startProgress(this);
}

void ZVReleasesController::controllerDidFinishTask(ZVController *)
{
    stopProgress(this);
}

// --- the panel's state

void ZVReleasesController::setUsersBoughtViewState()
{
    const bool hidden = zv::UserDefaults::standard().boolForKey(kUsersBoughtViewHiddenKey);
    // toggleCollapse can only flip the state, so it is called just when the two differ. This also
    // ends the echo: collapsing one list writes true, a second open list collapses and writes true
    // again, and then both already match.
    if (hidden != _mainSplitView->isCollapsibleSubviewCollapsed())
        _mainSplitView->toggleCollapse();
}

void ZVReleasesController::collapsibleStateDidChange()
{
    zv::UserDefaults::standard().setBool(_mainSplitView->isCollapsibleSubviewCollapsed(),
                                         kUsersBoughtViewHiddenKey);
}
