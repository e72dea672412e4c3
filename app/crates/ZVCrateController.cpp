#include "ZVCrateController.h"

#include "ZVItemMenuEntries.h"

#include "AppControllerInterface.h"
#include "CratesLogging.h"
#include "CratesResources.h"
#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVCrateEnvironment.h"
#include "ZVCrateExportController.h"
#include "ZVCrateFormatCell.h"
#include "ZVCrateProgressView.h"
#include "ZVCrateShareController.h"
#include "ZVCrateSourceGroupItem.h"
#include "ZVCrateSourceItem.h"
#include "ZVCrateSummaryView.h"
#include "ZVCrateSyncController.h"
#include "ZVCrateTableView.h"
#include "ZVCrateUtils.h"
#include "ZVCrateValidatorRobot.h"
#include "ZVExtensions.h"
#include "ZVItemState.h"

#include "ImageNamed.h"
#include "ZVHyperlinkTextCell.h"
#include "ZVKeyValue.h"
#include "ZVKitServices.h"
#include "ZVLabelCell.h"
#include "ZVPasteboardTypes.h"
#include "ZVPerformerCell.h"
#include "ZVPlayerContentProvider.h"
#include "ZVPlayerNotifications.h"
#include "ZVRolloverButton.h"
#include "ZVSelectionBar.h"
#include "ZVSelectionBarAccessoryView.h"
#include "ZVSplitView.h"
#include "ZVStandardButton.h"
#include "ZVStandardTextCell.h"
#include "ZVTheme.h"
#include "ZVView.h"

#include "ZVChart.h"
#include "ZVLabel.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/KeyedUnarchiver.h"
#include "foundation/Logging.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"
#include "ui/Alert.h"
#include "ui/Sheet.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

const QString ZVCrateController::kPlayedStatusColumn = QStringLiteral("Played Status");
const QString ZVCrateController::kFlagsColumn = QStringLiteral("Flags");

namespace {

const QString kCrateControllerClassName = QStringLiteral("ZVCrateController");
// Posted by the of-interest controller and the application (names equal their values).
const QString kOfInterestMatchCriteriaDidChange
    = QStringLiteral("ZVOfInterestMatchCriteriaDidChange");
const QString kConfigurationLoadedNotification
    = QStringLiteral("ZVConfigurationLoadedNotification");
const QString kCratesPane = QStringLiteral("Crates");
constexpr int kSelectionBarHeight = 25;
// The summary side panel's width at first, and the narrowest it may be.
constexpr int kSummaryViewWidth = 170;
constexpr int kSummaryViewMinimumWidth = 120;

// Column identifiers (fixed; the headers are translated).
const QString kTrackNameColumn = QStringLiteral("Track Name");
const QString kReleaseNameColumn = QStringLiteral("Release Name");
const QString kNameColumn = QStringLiteral("Name");
const QString kArtistRemixerColumn = QStringLiteral("Artist / Remixer");
const QString kArtistColumn = QStringLiteral("Artist");
const QString kRemixerColumn = QStringLiteral("Remixer");
const QString kLabelColumn = QStringLiteral("Label");
const QString kFormatColumn = QStringLiteral("Format");
const QString kDateAddedColumn = QStringLiteral("Date Added");

zv::UserDefaults &crateDefaults()
{
    return zv::UserDefaults::standard();
}

ZVCrateController::UrlOpener &urlOpener()
{
    static ZVCrateController::UrlOpener opener;
    return opener;
}

zv::ManagedObjectPtr entryOf(const QVariant &row)
{
    return row.value<zv::ManagedObjectPtr>();
}

// Rows are stored entries: their first key is the entry's own (an attribute, "object" the
// decoded store item), the rest is read from what it holds.
QVariant entryValueForKeyPath(const QVariant &row, const QString &keyPath)
{
    const zv::ManagedObjectPtr entry = entryOf(row);
    if (!entry)
        return zvValueForKeyPath(row, keyPath);
    if (keyPath == QLatin1String("self"))
        return row;
    if (entry->isDeleted() || !entry->managedObjectContext())
        return {};
    const qsizetype dot = keyPath.indexOf(u'.');
    const QString key = dot < 0 ? keyPath : keyPath.left(dot);
    if (!entry->entity().attribute(key) && !entry->entity().relationship(key))
        return {};
    const QVariant value = entry->valueForKey(key);
    return dot < 0 ? value : zvValueForKeyPath(value, keyPath.mid(dot + 1));
}

bool crateIsLocked(const zv::ManagedObjectPtr &crate)
{
    return crate && crate->valueForKey(QStringLiteral("locked")).toBool();
}

bool isAlive(const zv::ManagedObjectPtr &object)
{
    return object && !object->isDeleted() && object->managedObjectContext();
}

zv::ManagedObjectPtr crateOfSender(QObject *sender)
{
    if (auto *action = qobject_cast<QAction *>(sender))
        return ZVCrateUtils::crateOfMenuItem(action);
    return nullptr;
}

// The store items of ZVItemPboardType data, read as outside input: the unarchiver's limits
// for untrusted data, registered classes only. None when the data is not an archived list of
// store items.
std::optional<QList<ZVItemPtr>> droppedItems(const QMimeData *data)
{
    if (!data || !data->hasFormat(ZVItemPboardType))
        return std::nullopt;
    zv::Error error;
    const QVariant root = zv::KeyedUnarchiver::unarchiveObjectWithData(
        data->data(ZVItemPboardType), &error, zv::KeyedUnarchiver::untrustedLimits());
    if (error || root.metaType() != QMetaType::fromType<QVariantList>())
        return std::nullopt;
    QList<ZVItemPtr> items;
    for (const QVariant &value : root.toList()) {
        ZVItemPtr item = zv::archivableCast<ZVItem>(value);
        if (!item)
            return std::nullopt;
        items.append(item);
    }
    return items;
}

} // namespace

// --- creation -------------------------------------------------------------------------------

ZVCrateController &ZVCrateController::sharedInstance()
{
    static ZVCrateController *shared = new ZVCrateController; // whole process
    return *shared;
}

ZVCrateController::ZVCrateController()
{
    zvInitCratesResources();
    zvInstallKeyPathAccessor();
    zv::ArrayController::registerSharedPointerRowType<zv::ManagedObject>();
    _sections = {
        {kTracksSection, QStringLiteral("tracks"), tr("Tracks (%1)"), tr("Tracks"), {}},
        {kReleasesSection, QStringLiteral("releases"), tr("Releases (%1)"), tr("Releases"), {}},
        {kChartsSection, QStringLiteral("charts"), tr("Charts (%1)"), tr("Charts"), {}},
    };
    // The lists exist from the start; their tables come with the screen.
    for (Section &section : _sections) {
        section.controller = ZVPlayerContentProvider::withContent({});
        section.controller->setKeyPathAccessor(&entryValueForKeyPath);
        section.controller->setPrefix(QStringLiteral("object"));
        section.controller->setSortDescriptors(
            {{section.tag == kChartsSection ? QStringLiteral("object.dateAdded")
                                            : QStringLiteral("object.dateReleased"),
              true, zv::SortComparison::Compare}});
    }
    awakeFromNib();
}

const ZVCrateController &ZVCrateController::built() const
{
    if (!_viewBuilt) {
        auto *self = const_cast<ZVCrateController *>(this);
        self->_viewBuilt = true;
        self->buildView();
        self->buildUploadSheet();
        self->setUpView();
    }
    return *this;
}

ZVCrateController::~ZVCrateController()
{
    for (zv::ObserverToken token : std::as_const(_observers))
        zv::NotificationCenter::defaultCenter().removeObserver(token);
    delete _uploadSheet.data();
}

void ZVCrateController::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

void ZVCrateController::buildView()
{
    auto *view = new ZVView;
    view->setObjectName(QStringLiteral("crateView"));
    view->setDrawsBorder(false);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _selectionBar = new ZVSelectionBar(view);
    const QImage barImage = ZVSelectionBar::backgroundImage();
    _selectionBar->setFixedHeight(
        barImage.isNull() ? kSelectionBarHeight : int(barImage.deviceIndependentSize().height()));
    auto makeButton = [&](const QString &title, const QString &name) {
        auto *button = new ZVStandardButton(title);
        button->setObjectName(name);
        return button;
    };
    _settingsButton = makeButton(tr("Settings"), QStringLiteral("settingsButton"));
    _clearButton = makeButton(tr("Clear"), QStringLiteral("clearButton"));
    _shareButton = makeButton(tr("Share"), QStringLiteral("shareButton"));
    _uploadButton = makeButton(tr("Check Out"), QStringLiteral("uploadButton"));
    connect(_uploadButton, &QPushButton::clicked, this, [this] { checkOut(_uploadButton); });
    connect(_shareButton, &QPushButton::clicked, this, [this] { shareCrate(_shareButton); });
    connect(_clearButton, &QPushButton::clicked, this, [this] { clear(_clearButton); });
    connect(_settingsButton, &QPushButton::clicked, this,
            [this] { showSettings(_settingsButton); });
    for (QPushButton *button : {_settingsButton, _clearButton, _shareButton, _uploadButton})
        button->setFixedHeight(19);
    // Pinned to the right: on a narrow window the buttons share what room is left.
    _selectionBar->setRightAccessoryView(ZVSelectionBarAccessoryView::rowWithControls(
        {_settingsButton, _clearButton, _shareButton, _uploadButton}));
    layout->addWidget(_selectionBar);

    // The summary bar of the crate's totals goes into this row, next to its label.
    auto *summary = new QWidget(view);
    summary->setObjectName(QStringLiteral("crateSummary"));
    _summaryBarLayout = new QHBoxLayout(summary);
    _summaryBarLayout->setContentsMargins(8, 2, 8, 2);
    _crateSummaryLabel = new QLabel(summary);
    _crateSummaryLabel->setObjectName(QStringLiteral("crateSummaryLabel"));
    _crateSummaryLabel->setTextFormat(Qt::PlainText);
    QPalette palette = _crateSummaryLabel->palette();
    palette.setColor(QPalette::WindowText, ZVTheme::theme().tablePrimaryTextColour());
    _crateSummaryLabel->setPalette(palette);
    _summaryBarLayout->addWidget(_crateSummaryLabel);
    // The totals bar spans the rest of the row, edge to edge.
    _summaryBarLayout->setContentsMargins(0, 0, 0, 0);
    _summaryBarLayout->setSpacing(0);
    _crateSummaryLabel->setContentsMargins(8, 0, 8, 0);
    _summaryBar = new ZVCrateSummaryBar(summary);
    _summaryBarLayout->addWidget(_summaryBar, 1);
    layout->addWidget(summary);

    // The lists on the left, the crate's totals by kind in a side panel on the right.
    _mainSplitView = new ZVSplitView(Qt::Horizontal, view);
    _mainSplitView->setObjectName(QStringLiteral("crateMainSplitView"));
    _contentView = new ZVView(_mainSplitView);
    _contentView->setObjectName(QStringLiteral("crateContentView"));
    _contentView->setDrawsBorder(false);
    auto *contentLayout = new QVBoxLayout(_contentView);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    _summaryView = new ZVCrateSummaryView(_mainSplitView);
    _summaryView->setMinimumWidth(kSummaryViewMinimumWidth);
    _mainSplitView->addWidget(_contentView);
    _mainSplitView->addWidget(_summaryView);
    _mainSplitView->setStretchFactor(0, 1);
    _mainSplitView->setStretchFactor(1, 0);
    _mainSplitView->setSizes({700, kSummaryViewWidth});
    layout->addWidget(_mainSplitView, 1);

    for (Section &section : _sections)
        buildSection(section);
    setView(view);
}

void ZVCrateController::buildSection(Section &section)
{
    section.view = new ZVView;
    section.view->setDrawsBorder(false);
    section.view->setTag(section.tag);
    auto *layout = new QVBoxLayout(section.view);
    layout->setContentsMargins(0, 0, 0, 0);
    section.table = new ZVCrateTableView(section.view);
    section.table->setObjectName(section.relationship + QStringLiteral("InCrateTableView"));
    section.table->setController(section.controller.get());
    section.table->verticalHeader()->setDefaultSectionSize(34);
    section.table->setDragEnabled(true);
    layout->addWidget(section.table);

    section.tableMenu = new QMenu(section.table);
    const int tag = section.tag;
    if (tag == kTracksSection) {
        QAction *echofind = section.tableMenu->addAction(tr("Echofind This Track"));
        connect(echofind, &QAction::triggered, this,
                [this] { echofindThisTrack(tracksInCrateTableView()); });
    }
    QAction *remove = section.tableMenu->addAction(tr("Remove from Crate"));
    connect(remove, &QAction::triggered, this, [this, tag] { removeSelectedEntries(tag); });
    section.moveMenu = section.tableMenu->addMenu(tr("Move to Crate"));
    QMenu *move = section.moveMenu;
    connect(move, &QMenu::aboutToShow, this, [this, move] { menuNeedsUpdate(move); });
    if (tag != kChartsSection) {
        section.ofInterestMenu = section.tableMenu->addMenu(tr("Of Interest"));
        QMenu *ofInterest = section.ofInterestMenu;
        connect(ofInterest, &QMenu::aboutToShow, this, [ofInterest] {
            if (const auto &fill = ZVCrateEnvironment::current().ofInterestMenuNeedsUpdate)
                fill(ofInterest);
        });
    }
    // The entries of every item list; crates are the move menu's business here.
    ZVItemMenuEntries::prepend(section.tableMenu, section.table,
                               ZVItemMenuEntries::allBut(ZVItemMenuEntries::AddToCrate));
    section.table->setTableMenu(section.tableMenu);
    ZVCrateTableView *table = section.table;
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, table](int column) { tableDidClickColumn(table, column); });
    addColumns(section);
}

void ZVCrateController::addColumns(Section &section)
{
    ZVCrateTableView *table = section.table;
    const int tag = section.tag;
    ZVTableColumn played(kPlayedStatusColumn, {}, QStringLiteral("object"),
                         QStringLiteral("ZVPlayedTransformer"), new ZVStandardTextCell, 22, 22);
    played.alignment = Qt::AlignCenter;
    table->addColumn(played);

    auto *name = new ZVHyperlinkTextCell;
    if (tag == kChartsSection) {
        name->setAction([this](ZVTableView *sender) { showChart(sender); });
        table->addColumn({kNameColumn,
                          tr("Name"),
                          QStringLiteral("object.name"),
                          {},
                          name,
                          240,
                          20,
                          false,
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("object.name")});
    } else {
        name->setAction([this](ZVTableView *sender) { showRelease(sender); });
        const QString identifier = tag == kTracksSection ? kTrackNameColumn : kReleaseNameColumn;
        table->addColumn({identifier,
                          tag == kTracksSection ? tr("Track Name") : tr("Release Name"),
                          QStringLiteral("object.name"),
                          {},
                          name,
                          200,
                          20,
                          false,
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("object.name")});
        table->addColumn({kArtistRemixerColumn,
                          tr("Artist / Remixer"),
                          QStringLiteral("object"),
                          {},
                          new ZVPerformerCell(QStringLiteral("All")),
                          170,
                          20,
                          false,
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("object.sortablePerformersString")});
        table->addColumn({kArtistColumn,
                          tr("Artist"),
                          QStringLiteral("object"),
                          {},
                          new ZVPerformerCell(QStringLiteral("Artist")),
                          140,
                          20,
                          true});
        table->addColumn({kRemixerColumn,
                          tr("Remixer"),
                          QStringLiteral("object"),
                          {},
                          new ZVPerformerCell(QStringLiteral("Remixer")),
                          140,
                          20,
                          true});
        auto *label = new ZVLabelCell;
        label->setAction([this](ZVTableView *sender) { showLabel(sender); });
        table->addColumn({kLabelColumn,
                          tr("Label"),
                          QStringLiteral("object.label"),
                          {},
                          label,
                          130,
                          20,
                          false,
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("object.label.name")});
    }
    auto *format = new ZVCrateFormatCell(
        {QStringLiteral("mp3"), QStringLiteral("mp4"), QStringLiteral("wav")},
        [this, tag](int row, const QString &chosen) { audioFormatChanged(tag, row, chosen); });
    table->addColumn({kFormatColumn,
                      tr("Format"),
                      QStringLiteral("audioFormat"),
                      {},
                      format,
                      70,
                      50,
                      false,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("audioFormat")});
    table->addColumn({kDateAddedColumn,
                      tr("Date Added"),
                      QStringLiteral("dateAddedToCrate"),
                      {},
                      new ZVStandardTextCell,
                      90,
                      20,
                      false,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("dateAddedToCrate"),
                      zv::SortComparison::Compare});
    ZVTableColumn flags(kFlagsColumn, {}, QStringLiteral("object"),
                        QStringLiteral("ZVOfInterestFlagTransformer"), new ZVStandardTextCell, 22,
                        22);
    flags.alignment = Qt::AlignCenter;
    table->addColumn(flags);
}

void ZVCrateController::buildUploadSheet()
{
    auto *sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("uploadSheet"));
    sheet->setMinimumWidth(420);
    sheet->setStyleSheet(QStringLiteral("QDialog#uploadSheet { border: 1px solid palette(dark); "
                                        "border-top: none; }"));
    auto *panel = new ZVCrateProgressView(sheet);
    panel->setObjectName(QStringLiteral("uploadProgressView"));
    _uploadProgressIndicator = new QProgressBar(panel);
    _uploadProgressIndicator->setObjectName(QStringLiteral("uploadProgressIndicator"));
    _uploadProgressIndicator->setTextVisible(false);
    _uploadProgressLabel = new QLabel(panel);
    _uploadProgressLabel->setObjectName(QStringLiteral("uploadProgressLabel"));
    _uploadProgressLabel->setTextFormat(Qt::PlainText);
    _uploadProgressLabel->setMinimumWidth(360);
    _uploadCancelButton = new ZVRolloverButton(panel);
    _uploadCancelButton->setObjectName(QStringLiteral("uploadCancelButton"));
    connect(_uploadCancelButton, &QAbstractButton::clicked, this,
            [this] { cancelCheckOut(_uploadCancelButton); });
    ZVCrateProgressView::layOutPanel(panel, _uploadProgressIndicator, _uploadCancelButton,
                                     _uploadProgressLabel);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel);
    _uploadSheet = sheet;
}

void ZVCrateController::setUpView()
{
    ZVController::awakeFromNib();
    setActionsAllowed(_actionsAllowed);

    connect(_selectionBar, &ZVSelectionBar::sectionChanged, this,
            [this](int tag) { changeViewType(tag); });
    updateSectionTitles();
    _selectionBar->selectSectionWithTag(kTracksSection);
    changeViewType(kTracksSection);

    for (Section &section : _sections) {
        section.table->setHeaderImageNamed(QStringLiteral("played_header_16"), kPlayedStatusColumn);
        section.table->setHeaderImageNamed(QStringLiteral("flag_header_16"), kFlagsColumn);
        section.table->setPrefix(QStringLiteral("object"));
        section.table->setTableDelegate(this);
        section.table->setEventDelegate(this);
        section.table->setHighlightItemsOfInterest(true);
        // The name column takes the width the others leave.
        section.table->horizontalHeader()->setStretchLastSection(false);
        section.table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    }

    _uploadButton->setToolTip(tr("Upload crate to Trackmoor"));
    _shareButton->setToolTip(tr("Share your crate with the world"));
    _clearButton->setToolTip(tr("Clear all items from this crate"));

    _uploadCancelButton->setNormalImage(zvImageNamed(QStringLiteral("close_22")));
    _uploadCancelButton->setRolloverImage(zvImageNamed(QStringLiteral("close_rollover_22")));
    _uploadCancelButton->setPressedImage(zvImageNamed(QStringLiteral("close_pressed_22")));
    _uploadCancelButton->setToolTip(tr("Cancel upload"));
}

void ZVCrateController::awakeFromNib()
{
    ZVController::awakeFromNib();
    setActionsAllowed(true);
    _audioFormats = {QStringLiteral("mp3"), QStringLiteral("mp4"), QStringLiteral("wav")};

    auto &center = zv::NotificationCenter::defaultCenter();
    _observers.append(center.addObserver(zv::kManagedObjectContextObjectsDidChangeNotification,
                                         nullptr, this,
                                         [this](const zv::Notification &notification) {
                                             if (context() && notification.object == context())
                                                 managedObjectContextDidChange(notification);
                                         }));
    for (const QString &name :
         {playbackDidStartNotification, playbackDidStopNotification, playbackDidFinishNotification})
        _observers.append(center.addObserver(
            name, nullptr, this, [this](const zv::Notification &) { playerStateDidChange(); }));
    _observers.append(center.addObserver(
        kOfInterestMatchCriteriaDidChange, nullptr, this,
        [this](const zv::Notification &) { ofInterestMatchCriteriaDidChange(); }));
    _observers.append(
        center.addObserver(kConfigurationLoadedNotification, nullptr, this,
                           [this](const zv::Notification &) {
                               ZVCrateEnvironment::whenReady(this, [this] { runValidatorRobot(); });
                           }));
}

// --- source list ----------------------------------------------------------------------------

void ZVCrateController::addItems(QList<SourceItemPtr> &items)
{
    const bool ready = ZVCrateEnvironment::contextIsReady();
    if (ready)
        unlockCrates();
    _crateSourceGroupItem = std::make_shared<ZVCrateSourceGroupItem>(this);
    items.append(_crateSourceGroupItem);
    if (ready)
        return;
    // The store opens off the main thread: the group's rows come once it is open.
    ZVCrateEnvironment::whenReady(
        this, [this, group = std::weak_ptr<ZVCrateSourceGroupItem>(_crateSourceGroupItem)] {
            const std::shared_ptr<ZVCrateSourceGroupItem> item = group.lock();
            if (!item || item != _crateSourceGroupItem)
                return;
            unlockCrates();
            item->createDefaultCrate();
            item->refresh();
        });
}

void ZVCrateController::unlockCrates()
{
    // A crate left locked by an upload that never ended (a crash) takes items again.
    zv::ManagedObjectContext *main = context();
    if (!main)
        return;
    bool unlocked = false;
    for (const zv::ManagedObjectPtr &crate :
         ZVExtensions::fetchAllForEntity(*main, QStringLiteral("VirtualCrate"))) {
        if (crateIsLocked(crate)) {
            crate->setValue(false, QStringLiteral("locked"));
            unlocked = true;
        }
    }
    if (unlocked)
        saveUnderLock(QStringLiteral("addItems"));
}

QWidget *ZVCrateController::viewForItem(SourceItem *item)
{
    built();
    if (auto *row = dynamic_cast<ZVCrateSourceItem *>(item)) {
        setCrate(row->object());
        if (!_updateScheduled) {
            _updateScheduled = true;
            QTimer::singleShot(0, this, [this] {
                if (_updateScheduled)
                    updateCrateView();
            });
        }
    }
    return view();
}

namespace {

ZVCrateSourceItem *crateRowAt(const QModelIndex &index)
{
    const auto *model = qobject_cast<const SourceListModel *>(index.model());
    return model ? dynamic_cast<ZVCrateSourceItem *>(model->itemForIndex(index)) : nullptr;
}

// Whether the drag started in one of our crate lists; another process's drag never did.
bool dragsFromCrateList(const QDropEvent &info)
{
    return qobject_cast<ZVCrateTableView *>(info.source()) || ZVCrateTableView::draggingTable();
}

} // namespace

Qt::DropAction ZVCrateController::sourceListViewValidateDrop(SourceListView *, QDropEvent *info,
                                                             const QModelIndex &proposedItem, int)
{
    if (!crateRowAt(proposedItem))
        return Qt::IgnoreAction;
    if (info && dragsFromCrateList(*info))
        return Qt::MoveAction;
    return Qt::CopyAction;
}

bool ZVCrateController::sourceListViewAcceptDrop(SourceListView *, QDropEvent *info,
                                                 const QModelIndex &item, int)
{
    ZVCrateSourceItem *row = crateRowAt(item);
    if (!row || !info || row->isCrateGone())
        return false;
    const std::optional<QList<ZVItemPtr>> items = droppedItems(info->mimeData());
    if (!items)
        return false;
    if (items->isEmpty())
        return true;
    const zv::ManagedObjectPtr target = row->object();
    // One step of Edit > Undo, whatever the drop adds or moves.
    zv::ManagedObjectContext::UndoableChanges undoable(context());
    // Only a drag out of one of our own crate lists moves entries; another process's drag
    // has no source here.
    if (dragsFromCrateList(*info)) {
        if (crateIsLocked(target))
            return false;
        bool moved = false;
        bool accepted = true;
        for (const ZVItemPtr &dropped : *items) {
            const zv::ManagedObjectPtr entry = ZVCrateUtils::objectForItem(*dropped);
            if (!entry || entry->objectForKey(QStringLiteral("virtualCrate")) == target) {
                accepted = false;
                break;
            }
            entry->setObject(target, QStringLiteral("virtualCrate"));
            moved = true;
        }
        if (moved)
            saveUnderLock(QStringLiteral("acceptDrop"));
        return accepted;
    }
    for (const ZVItemPtr &dropped : *items) {
        if (!ZVItemState::canPurchase(*dropped))
            return false;
    }
    for (const ZVItemPtr &dropped : *items)
        ZVCrateUtils::addToCrate(target, dropped);
    return true;
}

// --- screen ---------------------------------------------------------------------------------

const ZVCrateController::Section *ZVCrateController::sectionForTag(int tag) const
{
    for (const Section &section : _sections) {
        if (section.tag == tag)
            return &section;
    }
    return nullptr;
}

const ZVCrateController::Section *ZVCrateController::sectionForTable(const ZVTableView *table) const
{
    for (const Section &section : _sections) {
        if (section.table == table)
            return &section;
    }
    return nullptr;
}

const ZVCrateController::Section *ZVCrateController::currentSection() const
{
    if (!_currentView)
        return nullptr;
    for (const Section &section : _sections) {
        if (section.view == _currentView)
            return &section;
    }
    return nullptr;
}

ZVCrateTableView *ZVCrateController::tableForSection(int tag) const
{
    const Section *section = built().sectionForTag(tag);
    return section ? section->table : nullptr;
}

ZVPlayerContentProvider *ZVCrateController::listControllerForSection(int tag) const
{
    const Section *section = sectionForTag(tag);
    return section ? section->controller.get() : nullptr;
}

ZVView *ZVCrateController::viewForSection(int tag) const
{
    const Section *section = built().sectionForTag(tag);
    return section ? section->view : nullptr;
}

QMenu *ZVCrateController::ofInterestContextMenu(int tag) const
{
    const Section *section = built().sectionForTag(tag);
    return section ? section->ofInterestMenu : nullptr;
}

QMenu *ZVCrateController::moveToCrateMenu(int tag) const
{
    const Section *section = built().sectionForTag(tag);
    return section ? section->moveMenu : nullptr;
}

void ZVCrateController::setActionsAllowed(bool allowed)
{
    _actionsAllowed = allowed;
    for (QPushButton *button : {_uploadButton, _shareButton, _clearButton}) {
        if (button)
            button->setEnabled(allowed && _itemsInCrate);
    }
}

void ZVCrateController::setItemsInCrate(bool items)
{
    _itemsInCrate = items;
    setActionsAllowed(_actionsAllowed);
}

void ZVCrateController::makeActive()
{
    built();
    if (const Section *section = sectionForTag(_selectionBar->selectedSectionTag()))
        section->table->setFocus(Qt::OtherFocusReason);
}

void ZVCrateController::sectionSelected(QObject *sender)
{
    if (auto *bar = qobject_cast<ZVSelectionBar *>(sender))
        changeViewType(bar->selectedSectionTag());
}

void ZVCrateController::changeViewType(int tag)
{
    built();
    QLayout *layout = _contentView->layout();
    if (_currentView) {
        layout->removeWidget(_currentView);
        _currentView->hide();
        _currentView->setParent(nullptr);
        _currentView = nullptr;
    }
    const Section *section = sectionForTag(tag);
    if (!section)
        return;
    _currentView = section->view;
    _currentView->setParent(_contentView);
    _currentView->setGeometry(_contentView->rect());
    layout->addWidget(_currentView);
    _currentView->show();
    updateStatusBindings();
}

void ZVCrateController::updateSectionTitles()
{
    built();
    const zv::ManagedObjectPtr crate = isAlive(_currentCrate) ? _currentCrate : nullptr;
    QStringList titles;
    QList<int> tags;
    for (const Section &section : std::as_const(_sections)) {
        titles.append(crate ? section.title.arg(crate->countOfObjects(section.relationship))
                            : section.plainTitle);
        tags.append(section.tag);
    }
    _selectionBar->setSectionTitles(titles, tags);
}

void ZVCrateController::updateCrateView()
{
    built();
    _updateScheduled = false;
    const zv::ManagedObjectPtr crate = isAlive(_currentCrate) ? _currentCrate : nullptr;
    bool items = false;
    for (const Section &section : std::as_const(_sections)) {
        if (crate && crate->countOfObjects(section.relationship) > 0)
            items = true;
    }
    setItemsInCrate(items);
    _crateSummaryLabel->setText(crate ? crate->valueForKey(QStringLiteral("name")).toString()
                                      : QString());
    _summaryBar->setCrate(crate);
    // A new crate binds the view; the same crate with other entries refreshes its totals.
    _summaryView->setCrate(crate);
    _summaryView->updateBindings();
    for (const Section &section : std::as_const(_sections)) {
        QVariantList rows;
        if (crate) {
            const QList<zv::ManagedObjectPtr> entries = crate->objectsForKey(section.relationship);
            rows.reserve(entries.size());
            for (const zv::ManagedObjectPtr &entry : entries)
                rows.append(QVariant::fromValue(entry));
        }
        section.controller->setContent(rows);
        section.controller->clearSelection();
        section.table->resetTracking();
    }
    tracksInCrateTableView()->viewport()->update();
    updateStatusBindings();
    updateSectionTitles();
}

void ZVCrateController::updateStatusBindings()
{
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->bindSummaryLabelToObject(this, QStringLiteral("status"));
}

void ZVCrateController::runValidatorRobot()
{
    if (_validatorRobot)
        _validatorRobot->cancel();
    _validatorRobot = ZVCrateValidatorRobot::create();
    if (zv::OperationQueue *queue = ZVCrateEnvironment::operationQueue())
        queue->addOperation(_validatorRobot);
}

void ZVCrateController::managedObjectContextDidChange(const zv::Notification &notification)
{
    bool refresh = false;
    bool validate = false;
    static const QStringList kEntries{
        QStringLiteral("TrackInCrate"), QStringLiteral("ReleaseInCrate"),
        QStringLiteral("ChartInCrate"), QStringLiteral("VirtualCrate")};
    for (const QVariant &value : notification.userInfo.value(zv::kInsertedObjectsKey).toList()) {
        const zv::ManagedObjectPtr object = entryOf(value);
        if (!object || !kEntries.contains(object->entityName()))
            continue;
        refresh = true;
        if (object->entityName() == QLatin1String("ReleaseInCrate"))
            validate = true;
    }
    for (const QVariant &value : notification.userInfo.value(zv::kUpdatedObjectsKey).toList()) {
        const zv::ManagedObjectPtr object = entryOf(value);
        if (object && kEntries.contains(object->entityName()))
            refresh = true;
    }
    for (const QVariant &value : notification.userInfo.value(zv::kDeletedObjectsKey).toList()) {
        const zv::ManagedObjectPtr object = entryOf(value);
        if (object && kEntries.contains(object->entityName()))
            refresh = true;
    }
    // A crate that comes or goes by Edit > Undo or Redo (the commands place their rows
    // themselves): the group reads its rows again.
    if (zv::UndoManager *undo = context() ? context()->undoManager() : nullptr;
        undo && (undo->isUndoing() || undo->isRedoing()))
        refreshCrateRows(notification);
    if (validate)
        runValidatorRobot();
    if (!refresh)
        return;
    if (view() && view()->parentWidget())
        updateCrateView();
    redisplaySourceList();
}

void ZVCrateController::refreshCrateRows(const zv::Notification &notification)
{
    bool crates = false;
    for (const QString &key : {zv::kInsertedObjectsKey, zv::kDeletedObjectsKey}) {
        for (const QVariant &value : notification.userInfo.value(key).toList()) {
            const zv::ManagedObjectPtr object = entryOf(value);
            crates = crates || (object && object->entityName() == QLatin1String("VirtualCrate"));
        }
    }
    if (!crates || !_crateSourceGroupItem)
        return;
    _crateSourceGroupItem->refresh();
    if (_currentCrate && !isAlive(_currentCrate))
        for (const Section &section : std::as_const(_sections))
            section.controller->setContent({});
}

void ZVCrateController::playerStateDidChange()
{
    const Section *section = currentSection();
    if (!section || !isViewOnScreen())
        return;
    ZVCrateTableView *table = section->table;
    const int column = table->columnWithIdentifier(kPlayedStatusColumn);
    if (column < 0 || table->isColumnHidden(column))
        return;
    QWidget *viewport = table->viewport();
    viewport->update(QRect(table->columnViewportPosition(column), 0, table->columnWidth(column),
                           viewport->height()));
}

void ZVCrateController::ofInterestMatchCriteriaDidChange()
{
    for (const Section &section : std::as_const(_sections)) {
        for (qsizetype row = 0; row < section.controller->arrangedCount(); ++row) {
            if (const ZVItemPtr item = section.controller->itemAt(row))
                ZVItemState::setRelevance(*item, 0);
        }
        if (section.table)
            section.table->viewport()->update();
    }
}

void ZVCrateController::selectRow(const Section &section, qsizetype row, bool makeFirstResponder)
{
    section.controller->setSelectionIndexes({row});
    section.table->scrollTo(section.table->model()->index(int(row), 0));
    if (makeFirstResponder)
        section.table->setFocus(Qt::OtherFocusReason);
}

void ZVCrateController::showItem(const ZVObjectPtr &item)
{
    built();
    if (!item || !_crateSourceGroupItem)
        return;
    const std::shared_ptr<ZVCrateSourceItem> row
        = _crateSourceGroupItem->sourceItemForCrate(_currentCrate);
    if (!row)
        return;
    int tag = 0;
    if (std::dynamic_pointer_cast<ZVTrack>(item))
        tag = kTracksSection;
    else if (std::dynamic_pointer_cast<ZVRelease>(item))
        tag = kReleasesSection;
    else if (std::dynamic_pointer_cast<ZVChart>(item))
        tag = kChartsSection;
    else
        return;
    _selectionBar->selectSectionWithTag(tag);
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->selectSourceListItem(row.get());
    // A list still waiting for its refill gets it now, so that the selection below stays.
    if (_updateScheduled)
        updateCrateView();
    const Section *section = sectionForTag(tag);
    const qsizetype index = section->controller->indexOfItemForIdentifier(item->identifier());
    if (index >= 0)
        selectRow(*section, index, true);
}

bool ZVCrateController::containsItem(const ZVObjectPtr &item) const
{
    const Section *section = currentSection();
    if (!item || !section)
        return false;
    const bool matches
        = (section->tag == kTracksSection && std::dynamic_pointer_cast<ZVTrack>(item))
          || (section->tag == kReleasesSection && std::dynamic_pointer_cast<ZVRelease>(item))
          || (section->tag == kChartsSection && std::dynamic_pointer_cast<ZVChart>(item));
    return matches && section->controller->indexOfItemForIdentifier(item->identifier()) >= 0;
}

void ZVCrateController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    ZVItemStateSources *sources = ZVItemState::sources();
    const ZVTrackPtr track = sources ? sources->currentTrack() : nullptr;
    if (!track)
        return;
    const Section *section = currentSection();
    qsizetype index = -1;
    if (section && section->tag == kTracksSection) {
        index = section->controller->indexOfItemForIdentifier(track->identifier());
    } else if (section && section->tag == kReleasesSection) {
        if (const ZVReleasePtr release = track->releaseInfo())
            index = section->controller->indexOfItemForIdentifier(release->identifier());
    } else if (section && section->tag == kChartsSection) {
        if (const ZVChartPtr chart = track->chart())
            index = section->controller->indexOfItemForIdentifier(chart->identifier());
    }
    if (index >= 0) {
        selectRow(*section, index, false);
        return;
    }
    ZVController::showDetailsOfCurrentPlayingTrack(sender);
}

void ZVCrateController::showRelease(QObject *sender)
{
    auto *table = qobject_cast<ZVTableView *>(sender);
    const Section *section = sectionForTable(table);
    if (!section || section->tag == kChartsSection)
        return;
    const ZVItemPtr item = section->controller->itemAt(table->clickedRow());
    if (const auto track = std::dynamic_pointer_cast<ZVTrack>(item)) {
        if (const ZVReleasePtr release = track->releaseInfo())
            ZVKitServices::showObject(release, true);
    } else if (const auto release = std::dynamic_pointer_cast<ZVRelease>(item)) {
        ZVKitServices::showObject(release, true);
    }
}

void ZVCrateController::showLabel(QObject *sender)
{
    auto *table = qobject_cast<ZVTableView *>(sender);
    const Section *section
        = sectionForTag(table == tracksInCrateTableView() ? kTracksSection : kReleasesSection);
    const ZVItemPtr item = section->controller->itemAt(table ? table->clickedRow() : -1);
    if (item && item->label())
        ZVKitServices::showObject(item->label(), true);
}

void ZVCrateController::showChart(QObject *sender)
{
    auto *table = qobject_cast<ZVTableView *>(sender);
    const Section *section = sectionForTag(kChartsSection);
    if (const ZVItemPtr item = section->controller->itemAt(table ? table->clickedRow() : -1))
        ZVKitServices::showObject(item, true);
}

void ZVCrateController::echofindThisTrack(QObject *)
{
    const auto &show = ZVCrateEnvironment::current().showEchofindForTrack;
    if (!show)
        return;
    for (const ZVItemPtr &item : sectionForTag(kTracksSection)->controller->selectedItems()) {
        if (const auto track = std::dynamic_pointer_cast<ZVTrack>(item))
            show(track);
    }
}

void ZVCrateController::tableDidClickColumn(ZVTableView *table, int column)
{
    if (table && column >= 0 && column < table->columnCount()
        && !table->column(column).sortKeyPath.isEmpty())
        table->startTracking();
}

// --- helpers --------------------------------------------------------------------------------

zv::ManagedObjectContext *ZVCrateController::context() const
{
    return ZVCrateEnvironment::context();
}

void ZVCrateController::saveUnderLock(const QString &method)
{
    zv::ManagedObjectContext *main = context();
    if (!main)
        return;
    const zv::PersistentStoreCoordinatorPtr coordinator = main->persistentStoreCoordinator();
    zv::Error error;
    coordinator->lock();
    const bool saved = main->save(&error);
    coordinator->unlock();
    if (!saved)
        ZV_LOG_CLASS(lcCrates, kCrateControllerClassName, method, error.localizedDescription());
}

void ZVCrateController::redisplaySourceList()
{
    if (SourceListView *list = ZVCrateEnvironment::sourceListWidget())
        list->redisplay();
}

ZVTableView *ZVCrateController::focusedTable() const
{
    return qobject_cast<ZVTableView *>(QApplication::focusWidget());
}

// --- editing --------------------------------------------------------------------------------

void ZVCrateController::addCrate(QObject *)
{
    addCrateWithName({});
}

zv::ManagedObjectPtr ZVCrateController::addCrateWithName(const QString &name)
{
    zv::ManagedObjectContext::UndoableChanges undoable(context());
    const zv::ManagedObjectPtr crate = ZVCrateUtils::addCrate();
    if (!crate)
        return nullptr;
    if (!name.isNull())
        crate->setValue(name, QStringLiteral("name"));
    if (!_crateSourceGroupItem)
        return crate;
    const std::shared_ptr<ZVCrateSourceItem> row
        = _crateSourceGroupItem->makeSourceItemForCrate(crate);
    if (SourceListModel *model = ZVCrateEnvironment::sourceList()) {
        const QModelIndex group = model->indexForItem(_crateSourceGroupItem.get());
        if (group.isValid() && !model->indexForItem(row.get()).isValid())
            model->insertItem(row, model->rowCount(group), group);
    }
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->selectSourceListItem(row.get());
    return crate;
}

void ZVCrateController::setCrateAsDefault(QObject *sender)
{
    const zv::ManagedObjectPtr crate = crateOfSender(sender);
    zv::ManagedObjectContext *main = context();
    if (!isAlive(crate) || !main)
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(main);
    if (const zv::ManagedObjectPtr previous
        = ZVExtensions::fetchFirstUsingTemplate(*main, QStringLiteral("defaultVirtualCrate")))
        previous->setValue(false, QStringLiteral("default"));
    crate->setValue(true, QStringLiteral("default"));
    redisplaySourceList();
    saveUnderLock(QStringLiteral("setCrateAsDefault"));
}

namespace {

// Deletes the crate (its entries go with it) and removes its own row from the tree.
void deleteCrateAndRow(const zv::ManagedObjectPtr &crate,
                       const std::shared_ptr<ZVCrateSourceGroupItem> &group)
{
    const std::shared_ptr<ZVCrateSourceItem> row
        = group ? group->sourceItemForCrate(crate) : nullptr;
    crate->managedObjectContext()->deleteObject(crate);
    SourceListModel *model = ZVCrateEnvironment::sourceList();
    if (row && model) {
        const QModelIndex index = model->indexForItem(row.get());
        if (index.isValid())
            model->removeItem(index);
    }
}

} // namespace

void ZVCrateController::deleteCrate(QObject *sender)
{
    const zv::ManagedObjectPtr crate = crateOfSender(sender);
    if (!isAlive(crate))
        return;
    if (!crateDefaults().boolForKey(QStringLiteral("deleteCrateAlertSuppress"))) {
        zv::Alert alert;
        alert.setStyle(zv::Alert::Informational);
        alert.setMessageText(tr("Are you sure you want to delete this crate?"));
        if (crate->countOfObjects(QStringLiteral("tracks"))
                + crate->countOfObjects(QStringLiteral("releases"))
                + crate->countOfObjects(QStringLiteral("charts"))
            > 0)
            alert.setInformativeText(
                tr("There are items in this crate that have not yet been purchased."));
        alert.addButton(tr("Yes"));
        alert.addButton(tr("No"));
        alert.setShowsSuppressionButton(true);
        if (alert.runModal(ZVCrateEnvironment::window()) != zv::Alert::FirstButton)
            return;
        if (alert.isSuppressionChecked())
            crateDefaults().setBool(true, QStringLiteral("deleteCrateAlertSuppress"));
    }
    const bool wasCurrent = crate == _currentCrate;
    zv::ManagedObjectContext::UndoableChanges undoable(context());
    deleteCrateAndRow(crate, _crateSourceGroupItem);
    if (wasCurrent) {
        for (const Section &section : std::as_const(_sections))
            section.controller->setContent({});
    }
    saveUnderLock(QStringLiteral("deleteCrate"));
}

void ZVCrateController::deleteCurrentCrate(QObject *)
{
    if (!isAlive(_currentCrate))
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(context());
    deleteCrateAndRow(_currentCrate, _crateSourceGroupItem);
    for (const Section &section : std::as_const(_sections))
        section.controller->setContent({});
    saveUnderLock(QStringLiteral("deleteCurrentCrate"));
}

void ZVCrateController::clear(QObject *)
{
    if (crateDefaults().boolForKey(QStringLiteral("clearCrateAlertSuppress"))) {
        if (crateDefaults().boolForKey(QStringLiteral("clearCrate")))
            removeAllItems();
        return;
    }
    zv::Alert alert;
    alert.setStyle(zv::Alert::Informational);
    alert.setMessageText(tr("Are you sure you want to clear this crate?"));
    alert.addButton(tr("Clear"));
    alert.addButton(tr("Cancel"));
    alert.setShowsSuppressionButton(true);
    if (alert.runModal(ZVCrateEnvironment::window()) != zv::Alert::FirstButton)
        return;
    if (alert.isSuppressionChecked()) {
        crateDefaults().setBool(true, QStringLiteral("clearCrateAlertSuppress"));
        crateDefaults().setBool(true, QStringLiteral("clearCrate"));
    }
    removeAllItems();
}

void ZVCrateController::removeAllEntries(int tag)
{
    const Section *section = sectionForTag(tag);
    zv::ManagedObjectContext *main = context();
    if (!section || !main || !isAlive(_currentCrate))
        return;
    ZVExtensions::removeManagedObjects(*main, _currentCrate->objectsForKey(section->relationship));
}

void ZVCrateController::removeAllItems()
{
    zv::ManagedObjectContext::UndoableChanges undoable(context());
    removeAllTracks(this);
    removeAllReleases(this);
    removeAllCharts(this);
    if (zv::ManagedObjectContext *main = context())
        ZVExtensions::save(*main);
    setItemsInCrate(false);
}

void ZVCrateController::removeAllTracks(QObject *)
{
    removeAllEntries(kTracksSection);
}

void ZVCrateController::removeAllReleases(QObject *)
{
    removeAllEntries(kReleasesSection);
}

void ZVCrateController::removeAllCharts(QObject *)
{
    removeAllEntries(kChartsSection);
}

void ZVCrateController::removeSelectedEntries(int tag)
{
    const Section *section = sectionForTag(tag);
    zv::ManagedObjectContext *main = context();
    if (!section || !main || !isAlive(_currentCrate))
        return;
    QList<zv::ManagedObjectPtr> entries;
    for (const QVariant &row : section->controller->selectedObjects()) {
        if (const zv::ManagedObjectPtr entry = entryOf(row); isAlive(entry))
            entries.append(entry);
    }
    if (entries.isEmpty())
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(main);
    ZVExtensions::removeManagedObjects(*main, entries);
    saveUnderLock(QStringLiteral("removeSelectedItems"));
}

void ZVCrateController::removeTrack(QObject *)
{
    removeSelectedEntries(kTracksSection);
}

void ZVCrateController::removeRelease(QObject *)
{
    removeSelectedEntries(kReleasesSection);
}

void ZVCrateController::removeChart(QObject *)
{
    removeSelectedEntries(kChartsSection);
}

bool ZVCrateController::tableRemoveSelectedItems(ZVTableView *table)
{
    const Section *section = sectionForTable(table);
    if (!section)
        return false;
    removeSelectedEntries(section->tag);
    return true;
}

bool ZVCrateController::tableKeyDown(QKeyEvent *event, ZVTableView *table)
{
    if (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete)
        return false;
    tableRemoveSelectedItems(table);
    return true;
}

void ZVCrateController::menuNeedsUpdate(QMenu *menu)
{
    // Our own lists' menus belong to their table; any other asks the focused table.
    ZVTableView *table = focusedTable();
    for (const Section &section : std::as_const(_sections)) {
        if (section.moveMenu == menu)
            table = section.table;
    }
    if (!menu || !table)
        return;
    menu->clear();
    QList<ZVItemPtr> items;
    for (const ZVObjectPtr &object : table->selectedItems()) {
        if (auto item = std::dynamic_pointer_cast<ZVItem>(object))
            items.append(item);
    }
    const std::optional<QList<QAction *>> actions = ZVCrateUtils::moveMenuItemsForItems(
        items, menu, [this](QAction *chosen) { moveItemsToCrate(chosen); });
    if (actions)
        menu->addActions(*actions);
    menu->setProperty("zvTable", QVariant::fromValue(static_cast<QObject *>(table)));
}

void ZVCrateController::moveItemsToCrate(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    const zv::ManagedObjectPtr target = crateOfSender(sender);
    ZVTableView *table = nullptr;
    if (auto *menu = action ? qobject_cast<QMenu *>(action->parent()) : nullptr)
        table = qobject_cast<ZVTableView *>(menu->property("zvTable").value<QObject *>());
    if (!table)
        table = focusedTable();
    if (!table || !isAlive(target) || crateIsLocked(target))
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(context());
    bool moved = false;
    for (const ZVObjectPtr &object : table->selectedItems()) {
        auto item = std::dynamic_pointer_cast<ZVItem>(object);
        const zv::ManagedObjectPtr entry = item ? ZVCrateUtils::objectForItem(*item) : nullptr;
        if (!entry)
            continue;
        entry->setObject(target, QStringLiteral("virtualCrate"));
        moved = true;
    }
    if (moved)
        saveUnderLock(QStringLiteral("moveItemsToCrate"));
}

void ZVCrateController::changeCrateSortOrder(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    if (!action || !_crateSourceGroupItem)
        return;
    crateDefaults().setInteger(action->data().toInt(), QStringLiteral("crateSortOrder"));
    _crateSourceGroupItem->refresh();
    if (const auto row = _crateSourceGroupItem->sourceItemForCrate(_currentCrate)) {
        if (AppControllerInterface *app = AppControllerInterface::shared())
            app->selectSourceListItem(row.get());
    }
}

void ZVCrateController::audioFormatChanged(int tag, int row, const QString &format)
{
    const Section *section = sectionForTag(tag);
    if (!section || !_audioFormats.contains(format))
        return;
    const zv::ManagedObjectPtr entry = entryOf(section->controller->arrangedObjectAt(row));
    if (!isAlive(entry) || entry->valueForKey(QStringLiteral("audioFormat")).toString() == format)
        return;
    zv::ManagedObjectContext::UndoableChanges undoable(context());
    entry->setValue(format, QStringLiteral("audioFormat"));
    saveUnderLock(QStringLiteral("audioFormat"));
}

// --- check-out ------------------------------------------------------------------------------

void ZVCrateController::checkOut(QObject *)
{
    built();
    if (!isAlive(_currentCrate) || (_uploader && _uploader->running()))
        return;
    setActionsAllowed(false);
    _uploadProgressIndicator->setRange(0, 0);
    _uploadProgressIndicator->setValue(0);
    _uploadProgressLabel->clear();
    zv::Sheet::begin(_uploadSheet, ZVCrateEnvironment::window());
    if (_uploader)
        _uploader->deleteLater();
    _uploader = new ZVCrateUploader(this, this);
    _uploader->uploadCrate(_currentCrate);
}

void ZVCrateController::cancelCheckOut(QObject *)
{
    if (_uploader)
        _uploader->cancel();
}

void ZVCrateController::closeUploadSheet()
{
    built();
    if (_uploadProgressIndicator->maximum() == 0)
        _uploadProgressIndicator->setRange(0, 1); // an empty busy bar stops moving
    if (_uploadSheet && _uploadSheet->isVisible())
        _uploadSheet->done(QDialog::Accepted);
    // The sheet is the controller's: it leaves the window it was shown on.
    if (_uploadSheet && _uploadSheet->parentWidget())
        _uploadSheet->setParent(nullptr, _uploadSheet->windowFlags());
}

void ZVCrateController::uploadDidStart(ZVCrateUploader *, const QString &task, int totalTasks,
                                       bool isIndeterminate)
{
    built();
    _uploadProgressLabel->setText(task);
    if (isIndeterminate) {
        _uploadProgressIndicator->setRange(0, 0);
        _uploadProgressIndicator->setValue(0);
    } else {
        const int value = std::max(0, _uploadProgressIndicator->value());
        const int maximum = totalTasks * 100;
        if (_uploadProgressIndicator->maximum() != maximum)
            _uploadProgressIndicator->setRange(0, maximum);
        _uploadProgressIndicator->setValue(std::min(maximum, value + 100));
    }
}

void ZVCrateController::uploadDidFinish(ZVCrateUploader *uploader)
{
    setActionsAllowed(true);
    // The crate that was uploaded, whichever crate is current by now.
    const zv::ManagedObjectPtr crate = uploader ? uploader->crate() : nullptr;
    if (crateDefaults().boolForKey(QStringLiteral("clearCrateAfterCheckOut")) && isAlive(crate)) {
        if (zv::ManagedObjectContext *main = context()) {
            for (const Section &section : std::as_const(_sections))
                ZVExtensions::removeManagedObjects(*main,
                                                   crate->objectsForKey(section.relationship));
            ZVExtensions::save(*main);
        }
        if (crate == _currentCrate)
            setItemsInCrate(false);
    }
    closeUploadSheet();
    showCheckOutCompleteDialog(this);
}

void ZVCrateController::uploadWasCancelled(ZVCrateUploader *)
{
    setActionsAllowed(true);
    closeUploadSheet();
}

void ZVCrateController::uploadDidFail(ZVCrateUploader *uploader, const ZVItemPtr &item)
{
    built();
    setActionsAllowed(true);
    if (_uploadProgressIndicator->maximum() == 0)
        _uploadProgressIndicator->setRange(0, 1);
    const zv::Error error = uploader ? uploader->error() : zv::Error();
    if (item) {
        zv::Alert alert;
        alert.setStyle(zv::Alert::Critical);
        alert.setMessageText(
            tr("Upload failed for %1 \"%2\"").arg(item->type().toLower(), item->copyText()));
        if (error)
            alert.setInformativeText(error.localizedDescription());
        alert.addButton(tr("OK"));
        alert.runModal(ZVCrateEnvironment::window());
        // The crate's unlocking refreshes the lists now, not after the row is selected.
        if (zv::ManagedObjectContext *main = context())
            main->processPendingChanges();
        // The failed item's row, in the crate that was uploaded.
        const zv::ManagedObjectPtr crate = uploader ? uploader->crate() : nullptr;
        if (isAlive(crate) && crate != _currentCrate) {
            _currentCrate = crate;
            _updateScheduled = true;
        }
        showItem(item);
    } else if (error) {
        ZVExtensions::presentError(error);
    }
    closeUploadSheet();
}

void ZVCrateController::showCheckOutCompleteDialog(QObject *)
{
    bool visit = false;
    if (crateDefaults().boolForKey(QStringLiteral("checkoutCompleteAlertSuppress"))) {
        visit = crateDefaults().boolForKey(QStringLiteral("visitTrakmoorAfterCheckout"));
    } else {
        zv::Alert alert;
        alert.setStyle(zv::Alert::Informational);
        alert.setMessageText(tr("Crate uploaded successfully. Do you want to visit Trackmoor to "
                                "pay for your items?"));
        alert.addButton(tr("Visit Trackmoor"));
        alert.addButton(tr("Not Now"));
        alert.setShowsSuppressionButton(true);
        visit = alert.runModal(ZVCrateEnvironment::window()) == zv::Alert::FirstButton;
        if (visit && alert.isSuppressionChecked()) {
            crateDefaults().setBool(true, QStringLiteral("checkoutCompleteAlertSuppress"));
            crateDefaults().setBool(true, QStringLiteral("visitTrakmoorAfterCheckout"));
        }
    }
    if (!visit)
        return;
    // Only the store's web site: a setting that names anything but a web address is not
    // handed to the desktop.
    const QUrl url(crateDefaults().stringForKey(QStringLiteral("defaultUrl")));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        ZV_LOG_CLASS(lcCrates, kCrateControllerClassName,
                     QStringLiteral("showCheckOutCompleteDialog"),
                     QStringLiteral("not a web address: %1").arg(url.toDisplayString()));
        return;
    }
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

// --- crate tasks ----------------------------------------------------------------------------

void ZVCrateController::syncCrate(QObject *sender)
{
    zv::ManagedObjectPtr crate = crateOfSender(sender);
    if (!crate)
        crate = _currentCrate;
    if (!isAlive(crate))
        return;
    // Each sync lives as long as its run; finished ones go when the next starts.
    for (ZVCrateSyncController *done : findChildren<ZVCrateSyncController *>()) {
        if (done->isDone())
            done->deleteLater();
    }
    auto *sync = new ZVCrateSyncController(this);
    sync->syncCrate(crate);
}

void ZVCrateController::exportCrate(QObject *)
{
    if (!isAlive(_currentCrate))
        return;
    auto *exporter = new ZVCrateExportController(this);
    connect(exporter, &ZVCrateExportController::done, exporter, &QObject::deleteLater);
    exporter->exportCrate(_currentCrate);
}

void ZVCrateController::shareCrate(QObject *)
{
    if (!isAlive(_currentCrate))
        return;
    auto *sharing = new ZVCrateShareController(this);
    connect(sharing, &ZVCrateShareController::done, sharing, &QObject::deleteLater);
    sharing->shareCrate(_currentCrate);
}

namespace {

// An import makes its crate through the controller (a selected row) and, when cancelled,
// removes that crate, whichever crate is current by then.
ZVCrateImportController *newImportController(ZVCrateController *owner)
{
    ZVCrateImportController::setCrateMaker(
        [owner](const QString &name) { return owner->addCrateWithName(name); });
    ZVCrateImportController::setCrateRemover(
        [owner](const zv::ManagedObjectPtr &crate) { owner->removeCrate(crate); });
    return new ZVCrateImportController(owner);
}

} // namespace

void ZVCrateController::importCrate(QObject *)
{
    ZVCrateImportController *importer = newImportController(this);
    connect(importer, &ZVCrateImportController::done, importer, &QObject::deleteLater);
    importer->importCrate();
}

void ZVCrateController::importCrateFromFile(const QString &path)
{
    if (_crateImportController && _crateImportController->isRunning())
        return;
    qCInfo(lcCrates).noquote() << QStringLiteral("Importing crate file %1").arg(path);
    delete _crateImportController.data();
    _crateImportController = newImportController(this);
    _crateImportController->importCrateFromFile(path);
}

void ZVCrateController::importSharedCrateWithIdentifier(const QString &identifier)
{
    if (_crateImportController && _crateImportController->isRunning())
        return;
    qCInfo(lcCrates).noquote() << QStringLiteral("Importing shared crate %1").arg(identifier);
    delete _crateImportController.data();
    _crateImportController = newImportController(this);
    _crateImportController->importSharedCrateWithIdentifier(identifier);
}

void ZVCrateController::removeCrate(const zv::ManagedObjectPtr &crate)
{
    if (!isAlive(crate))
        return;
    const bool wasCurrent = crate == _currentCrate;
    deleteCrateAndRow(crate, _crateSourceGroupItem);
    if (wasCurrent) {
        for (const Section &section : std::as_const(_sections))
            section.controller->setContent({});
    }
    saveUnderLock(QStringLiteral("removeCrate"));
}

void ZVCrateController::showSettings(QObject *)
{
    if (const auto &show = ZVCrateEnvironment::current().showPreferences)
        show(kCratesPane);
}

// --- tooltips -------------------------------------------------------------------------------

QString ZVCrateController::tableToolTip(ZVTableView *table, const QString &columnIdentifier,
                                        int row)
{
    const Section *section = sectionForTable(table);
    if (!section)
        return {};
    const ZVItemPtr item = section->controller->itemAt(row);
    if (!item)
        return {};
    if (columnIdentifier == kPlayedStatusColumn) {
        if (ZVItemState::isPlaying(*item))
            return tr("Playing");
        if (ZVItemState::played(*item))
            return tr("Played");
        return {};
    }
    if (columnIdentifier == kFlagsColumn && ZVItemState::relevance(*item) == 2)
        return tr("This item is \"Of Interest\"");
    return {};
}
