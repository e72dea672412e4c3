#include "ZVReleasesController.h"
#include "ZVServices.h"

#include "ZVItemMenuEntries.h"

#include "ListResources.h"
#include "ZVHyperlinkTextCell.h"
#include "ZVItemState.h"
#include "ZVLabel.h"
#include "ZVListSupport.h"
#include "ZVOfInterestFlagTransformer.h"
#include "ZVPerformerCell.h"
#include "ZVProgressIndicator.h"
#include "ZVRelease.h"
#include "ZVSplitView.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "ZVTexturedButton.h"
#include "ZVTrack.h"
#include "ZVUsersBoughtController.h"
#include "ZVView.h"
#include "foundation/UserDefaults.h"
#include "ui/ArrayController.h"

#include "ImageNamed.h"
#include "ZVFeature.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace {

QWidget *contentArea(QWidget *parent)
{
    auto *area = new QWidget(parent);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return area;
}

} // namespace

ZVReleasesController::ZVReleasesController(QObject *parent)
    : ZVController(parent)
{
    zvInitListResources();
    ZVOfInterestFlagTransformer::registerOnce();
    auto *view = new ZVView;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _mainSplitView = new ZVSplitView(Qt::Horizontal, view);
    _releasesSplitView = new ZVSplitView(Qt::Vertical, _mainSplitView);
    for (ZVSplitView *split : {_mainSplitView, _releasesSplitView})
        split->setDividerThickness(ZVSplitView::kThickDividerThickness);
    _releasesController = new zv::ArrayController(this);
    _releasesTableView = new ZVTableView(_releasesSplitView);
    _releasesTableView->setController(_releasesController);
    _releaseDetailContentView = contentArea(_releasesSplitView);
    _releasesSplitView->addWidget(_releasesTableView);
    _releasesSplitView->addWidget(_releaseDetailContentView);
    _usersBoughtContentView = contentArea(_mainSplitView);
    _mainSplitView->addWidget(_releasesSplitView);
    _mainSplitView->addWidget(_usersBoughtContentView);
    _mainSplitView->setCollapsibleSubviewIndex(1);
    _mainSplitView->setAnimateCollapse(false);
    layout->addWidget(_mainSplitView);

    auto *menu = new QMenu(_releasesTableView);
    _ofInterestContextMenu = menu->addMenu(tr("Of Interest"));
    ZVItemMenuEntries::prepend(menu, _releasesTableView);
    _releasesTableView->setTableMenu(menu);

    // The bottom bar's image button that shows or hides the panel.
    auto *toggle = new ZVTexturedButton;
    toggle->setIcon(
        QIcon(QPixmap::fromImage(zvImageNamed(QStringLiteral("users_bought_toggle_16")))));
    toggle->setIconSize(QSize(16, 16));
    toggle->setFixedSize(28, 20);
    toggle->setControlSize(ZVControlSize::Small);
    _toggleButton = toggle;
    connect(_toggleButton, &QAbstractButton::clicked, this,
            [this] { _mainSplitView->toggleCollapse(); });
    setAccessoryView(_toggleButton);

    setView(view);
    addColumns();
    awakeFromNib();
}

ZVReleasesController::~ZVReleasesController()
{
    ZVListSupport::removeObservers(_observers);
    if (_defaultsObserver)
        zv::UserDefaults::standard().removeObserver(_defaultsObserver);
    if (_toggleButton && !_toggleButton->parent())
        delete _toggleButton;
}

void ZVReleasesController::addColumns()
{
    ZVTableView *table = _releasesTableView;
    table->verticalHeader()->setDefaultSectionSize(34);
    ZVTableColumn played(kPlayedStatusColumn, {}, QStringLiteral("self"),
                         QStringLiteral("ZVPlayedTransformer"), new ZVStandardTextCell, 22, 22);
    played.alignment = Qt::AlignCenter;
    table->addColumn(played);
    table->addColumn({QStringLiteral("Release Name"),
                      tr("Release Name"),
                      QStringLiteral("name"),
                      {},
                      new ZVStandardTextCell,
                      180,
                      20,
                      false,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("name")});
    table->addColumn(ZVListSupport::artistRemixerColumn());
    table->addColumn({QStringLiteral("Artist"),
                      tr("Artist"),
                      QStringLiteral("self"),
                      {},
                      new ZVPerformerCell(QStringLiteral("Artist")),
                      140,
                      20,
                      true});
    table->addColumn({QStringLiteral("Remixer"),
                      tr("Remixer"),
                      QStringLiteral("self"),
                      {},
                      new ZVPerformerCell(QStringLiteral("Remixer")),
                      140,
                      20,
                      true});
    table->addColumn(
        ZVListSupport::labelColumn([this](ZVTableView *) { showLabel(_releasesTableView); }));
    table->addColumn(ZVListSupport::releasedPriceColumn());
    ZVTableColumn flags(kFlagsColumn, {}, QStringLiteral("self"),
                        ZVOfInterestFlagTransformer::kName, new ZVStandardTextCell, 22, 22);
    flags.alignment = Qt::AlignCenter;
    table->addColumn(flags);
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
    ZVTableView *table = _releasesTableView;
    table->setHeaderImageNamed(QStringLiteral("played_header_16"), kPlayedStatusColumn);
    table->setHeaderImageNamed(QStringLiteral("flag_header_16"), kFlagsColumn);
    table->setEventDelegate(this);
    table->setTableDelegate(this);
    ZVListSupport::highlightItemStates(table);
    _releasesController->setSortDescriptors(
        {{QStringLiteral("dateReleased"), false, zv::SortComparison::Compare}});
    connect(_releasesController, &zv::ArrayController::selectionIndexesChanged, this,
            [this] { selectionDidChange(); });

    _releaseDetailController = new ZVReleaseDetailController(this);
    _releaseDetailContentView->layout()->addWidget(_releaseDetailController->view());
    _releaseDetailController->setDelegate(this);
    _usersBoughtController = new ZVUsersBoughtController(this);
    _usersBoughtContentView->layout()->addWidget(_usersBoughtController->view());

    // The panel starts 130 points wide; the table and the pane share the left half and half.
    const int width = qMax(view()->width(), 600);
    _mainSplitView->setSizes({width - 130, 130});
    _mainSplitView->setStretchFactor(0, 1);
    _mainSplitView->setStretchFactor(1, 0);
    setUsersBoughtViewState();
    _toggleButton->setToolTip(tr("Show or hide recommendations"));
    _toggleButton->setAccessibleName(_toggleButton->toolTip());
    ZVServices::attachOfInterestMenu(_ofInterestContextMenu);
    _releasesSplitView->setSizes({300, 300});
    _releasesSplitView->setStretchFactor(0, 1);
    _releasesSplitView->setStretchFactor(1, 1);

    _observers += ZVListSupport::observePlayedAndRelevance(
        this, _releasesTableView, _releasesController, kPlayedStatusColumn);
    _observers.append(zv::NotificationCenter::defaultCenter().addObserver(
        ZVSplitViewCollapsibleStateDidChangeNotification, _mainSplitView, this,
        [this](const zv::Notification &) { collapsibleStateDidChange(); }));
    _defaultsObserver = zv::UserDefaults::standard().addObserver(
        kUsersBoughtViewHiddenKey,
        [this](const QString &, const QVariant &) { setUsersBoughtViewState(); }, this);
}

// --- rows

ZVReleasePtr ZVReleasesController::releaseAtRow(int row) const
{
    return zvObjectFromVariant<ZVRelease>(_releasesController->arrangedObjectAt(row));
}

void ZVReleasesController::setReleases(const QList<ZVReleasePtr> &releases,
                                       const ZVReleasePtr &select)
{
    _releasesController->setContentObjects(releases);
    _releasesTableView->resetTracking();
    int row = 0;
    if (select) {
        const QVariantList &rows = _releasesController->arrangedObjects();
        for (row = 0; row < rows.size(); ++row) {
            const ZVReleasePtr listed = zvObjectFromVariant<ZVRelease>(rows.at(row));
            if (listed && listed->isEqual(select.get()))
                break;
        }
    }
    if (!_releasesController->setSelectionIndex(row))
        selectionDidChange();
    makeActive();
}

void ZVReleasesController::addReleases(const QList<ZVReleasePtr> &releases)
{
    const bool hadRows = _releasesController->arrangedCount() > 0;
    _releasesController->addObjects(zvObjectVariantList(releases));
    if (!hadRows)
        _releasesController->setSelectionIndex(0);
    _releasesTableView->resetTracking();
}

QList<ZVReleasePtr> ZVReleasesController::releases() const
{
    return ZVListSupport::arrangedObjectsOfClass<ZVRelease>(*_releasesController);
}

void ZVReleasesController::clear()
{
    _releasesController->setContent({});
    _usersBoughtController->setReleases({});
}

void ZVReleasesController::makeActive()
{
    _releasesTableView->setFocus(Qt::OtherFocusReason);
}

bool ZVReleasesController::containsItem(const ZVObjectPtr &item) const
{
    return ZVListSupport::arrangesItemOfClass<ZVRelease>(*_releasesController, item);
}

void ZVReleasesController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr current = ZVListSupport::currentTrack();
    if (!current)
        return;
    const ZVReleasePtr playing = current->releaseInfo();
    if (playing
        && ZVListSupport::selectObjectWithIdentifier<ZVRelease>(
            *_releasesController, _releasesTableView, playing->identifier())) {
        _releaseDetailController->selectTrack(current);
        return;
    }
    ZVController::showDetailsOfCurrentPlayingTrack(sender);
}

void ZVReleasesController::showLabel(QObject *)
{
    if (const ZVReleasePtr release = releaseAtRow(_releasesTableView->clickedRow()))
        ZVServices::showLabel(release->label(), true);
}

void ZVReleasesController::selectionDidChange()
{
    const QVariantList selected = _releasesController->selectedObjects();
    const ZVReleasePtr release
        = selected.isEmpty() ? nullptr : zvObjectFromVariant<ZVRelease>(selected.first());
    if (!release)
        _releaseDetailController->clear();
    else
        _releaseDetailController->setReleaseInfo(release);
}

void ZVReleasesController::releaseDetailControllerDidLoadDetailsForRelease(
    ZVReleaseDetailController *, const ZVReleasePtr &release)
{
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
    if (hidden != _mainSplitView->isCollapsibleSubviewCollapsed())
        _mainSplitView->toggleCollapse();
}

void ZVReleasesController::collapsibleStateDidChange()
{
    zv::UserDefaults::standard().setBool(_mainSplitView->isCollapsibleSubviewCollapsed(),
                                         kUsersBoughtViewHiddenKey);
}

// --- table delegate

QString ZVReleasesController::tableToolTip(ZVTableView *, const QString &columnIdentifier, int row)
{
    const ZVReleasePtr release = releaseAtRow(row);
    if (!release)
        return {};
    if (columnIdentifier == kPlayedStatusColumn)
        return ZVListSupport::playedStatusToolTip(*release);
    if (columnIdentifier == kFlagsColumn)
        return ZVListSupport::flagsToolTip(*release);
    return {};
}

void ZVReleasesController::tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                                                int row)
{
    tableViewWillDisplayCell(table, columnIdentifier, row);
}
