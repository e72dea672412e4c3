/*
 * Builds the crate screen in one pass from the constructor: three rows are added to the root
 * view's vertical layout from top to bottom, then each section passed in gets its table, columns
 * and menus. The widgets hold no logic of their own; clicks, menu choices and header clicks are
 * forwarded to the controller through lambdas, and the tables have it as their delegate. A
 * section's tag decides which columns and menu entries it gets. The results are written back into
 * the caller's sections, so those must arrive with tag, relationship and controller already set.
 */
#include "ZVCrateScreen.h"
#include "ZVServices.h"

#include "ZVCrateController.h"
#include "ZVCrateEditor.h"
#include "AppControllerInterface.h"
#include "ZVCrateFormatCell.h"
#include "ZVCrateSummaryBar.h"
#include "ZVCrateSummaryView.h"
#include "ZVCrateTableView.h"
#include "ZVElidedLabel.h"
#include "ZVItemMenuEntries.h"

#include "ZVHyperlinkTextCell.h"
#include "ZVLabelCell.h"
#include "ZVPerformerCell.h"
#include "ZVPlayerContentProvider.h"
#include "ZVSelectionBar.h"
#include "ZVSelectionBarAccessoryView.h"
#include "ZVSplitView.h"
#include "ZVStandardButton.h"
#include "ZVStandardTextCell.h"
#include "ZVTheme.h"
#include "ZVView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QVBoxLayout>

namespace {

// Used only when the selection bar has no background image to take its height from.
constexpr int kCrateSelectionBarHeight = 25;
// The summary side panel's width at first, and the narrowest it may be.
constexpr int kSummaryViewWidth = 170;
constexpr int kSummaryViewMinimumWidth = 120;

// Column identifiers (fixed; the headers are translated).
constexpr QLatin1StringView kTrackNameColumn{"Track Name"};
constexpr QLatin1StringView kReleaseNameColumn{"Release Name"};
constexpr QLatin1StringView kNameColumn{"Name"};
constexpr QLatin1StringView kArtistRemixerColumn{"Artist / Remixer"};
constexpr QLatin1StringView kArtistColumn{"Artist"};
constexpr QLatin1StringView kRemixerColumn{"Remixer"};
constexpr QLatin1StringView kLabelColumn{"Label"};
constexpr QLatin1StringView kFormatColumn{"Format"};
constexpr QLatin1StringView kDateAddedColumn{"Date Added"};

} // namespace

// The order of the first three calls is the order of the rows on screen, as each appends to the
// root layout, which must therefore exist before them. The controller is kept by reference and has
// to outlive this object.
ZVCrateScreen::ZVCrateScreen(ZVCrateController &controller, QList<ZVCrateSection> &sections)
    : _controller(controller)
{
    _view = new ZVView;
    _view->setObjectName(QStringLiteral("crateView"));
    _view->setDrawsBorder(false);
    auto *layout = new QVBoxLayout(_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildBar();
    buildSummaryRow();
    buildLists();
    for (ZVCrateSection &section : sections)
        buildSection(section);
}

void ZVCrateScreen::buildBar()
{
    _selectionBar = new ZVSelectionBar(_view);
    const QImage barImage = ZVSelectionBar::backgroundImage();
    // The height is in device-independent units, so an image 50 pixels high with a pixel ratio of
    // 2 gives a bar of 25, not 50.
    _selectionBar->setFixedHeight(barImage.isNull()
                                      ? kCrateSelectionBarHeight
                                      : int(barImage.deviceIndependentSize().height()));
    auto makeButton = [](const QString &title, const QString &name) {
        auto *button = new ZVStandardButton(title);
        button->setObjectName(name);
        return button;
    };
    _settingsButton = makeButton(tr("Settings"), QStringLiteral("settingsButton"));
    _clearButton = makeButton(tr("Clear"), QStringLiteral("clearButton"));
    _shareButton = makeButton(tr("Share"), QStringLiteral("shareButton"));
    _uploadButton = makeButton(tr("Check Out"), QStringLiteral("uploadButton"));
    // The handlers below capture these copies instead of this, so a click never goes through the
    // screen object. The controller is also the context of each connection, which ends when either
    // the button or the controller is destroyed. Each command receives the button that sent it.
    ZVCrateController *controller = &_controller;
    QPushButton *upload = _uploadButton;
    QPushButton *share = _shareButton;
    QPushButton *clear = _clearButton;
    QPushButton *settings = _settingsButton;
    QObject::connect(upload, &QPushButton::clicked, controller,
                     [controller, upload] { controller->checkOut(upload); });
    QObject::connect(share, &QPushButton::clicked, controller,
                     [controller, share] { controller->shareCrate(share); });
    QObject::connect(clear, &QPushButton::clicked, controller,
                     [controller, clear] { controller->clear(clear); });
    QObject::connect(settings, &QPushButton::clicked, controller,
                     [controller, settings] { controller->showSettings(settings); });
    for (QPushButton *button : {_settingsButton, _clearButton, _shareButton, _uploadButton})
        button->setFixedHeight(19);
    _uploadButton->setToolTip(tr("Upload crate to Trackmoor"));
    _shareButton->setToolTip(tr("Share your crate with the world"));
    _clearButton->setToolTip(tr("Clear all items from this crate"));
    // Pinned to the right: on a narrow window the buttons share what room is left.
    _selectionBar->setRightAccessoryView(ZVSelectionBarAccessoryView::rowWithControls(
        {_settingsButton, _clearButton, _shareButton, _uploadButton}));
    _view->layout()->addWidget(_selectionBar);
}

void ZVCrateScreen::buildSummaryRow()
{
    // The summary bar of the crate's totals spans the row, edge to edge, after its label.
    auto *summary = new QWidget(_view);
    summary->setObjectName(QStringLiteral("crateSummary"));
    // Kept as a member because the controller can reach this layout through summaryBarLayout().
    _summaryBarLayout = new QHBoxLayout(summary);
    _summaryBarLayout->setContentsMargins(0, 0, 0, 0);
    _summaryBarLayout->setSpacing(0);
    // The crate's name, however long, gives way to the bar beside it.
    _crateSummaryLabel = new ZVElidedLabel(summary);
    _crateSummaryLabel->setObjectName(QStringLiteral("crateSummaryLabel"));
    // A crate's name is shown as typed; with automatic format detection, a name such as
    // "<b>Mix</b>" would be rendered as markup.
    _crateSummaryLabel->setTextFormat(Qt::PlainText);
    _crateSummaryLabel->setContentsMargins(8, 0, 8, 0);
    QPalette palette = _crateSummaryLabel->palette();
    palette.setColor(QPalette::WindowText, ZVTheme::theme().tablePrimaryTextColour());
    _crateSummaryLabel->setPalette(palette);
    _summaryBarLayout->addWidget(_crateSummaryLabel);
    _summaryBar = new ZVCrateSummaryBar(summary);
    // With stretch 1 against the label's 0, the bar takes the width the label does not need.
    _summaryBarLayout->addWidget(_summaryBar, 1);
    _view->layout()->addWidget(summary);
}

void ZVCrateScreen::buildLists()
{
    // The lists on the left, the crate's totals by kind in a side panel on the right.
    _mainSplitView = new ZVSplitView(Qt::Horizontal, _view);
    _mainSplitView->setObjectName(QStringLiteral("crateMainSplitView"));
    _contentView = new ZVView(_mainSplitView);
    _contentView->setObjectName(QStringLiteral("crateContentView"));
    _contentView->setDrawsBorder(false);
    auto *contentLayout = new QVBoxLayout(_contentView);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    _summaryView = new ZVCrateSummaryView(_mainSplitView);
    _summaryView->setMinimumWidth(kSummaryViewMinimumWidth);
    // The order of adding gives the lists index 0 and the side panel index 1, which the stretch
    // factors and sizes below rely on. Extra width from a wider window goes to the lists, since
    // the panel's factor is 0.
    _mainSplitView->addWidget(_contentView);
    _mainSplitView->addWidget(_summaryView);
    _mainSplitView->setStretchFactor(0, 1);
    _mainSplitView->setStretchFactor(1, 0);
    _mainSplitView->setSizes({700, kSummaryViewWidth});
    // QLayout::addWidget takes no stretch, hence the cast; it holds because the constructor gave
    // the root view a QVBoxLayout. Stretch 1 lets this row take the height left by the two rows
    // above it.
    static_cast<QBoxLayout *>(_view->layout())->addWidget(_mainSplitView, 1);
}

// Fills in the section's view, table and menus. The view is made without a parent and isn't placed
// in the content view here.
void ZVCrateScreen::buildSection(ZVCrateSection &section)
{
    section.view = new ZVView;
    section.view->setDrawsBorder(false);
    section.view->setTag(section.tag);
    auto *layout = new QVBoxLayout(section.view);
    layout->setContentsMargins(0, 0, 0, 0);
    section.table = new ZVCrateTableView(section.view);
    // A relationship of "tracks", for example, names the table "tracksInCrateTableView".
    section.table->setObjectName(section.relationship + QStringLiteral("InCrateTableView"));
    section.table->setController(section.controller.get());
    section.table->verticalHeader()->setDefaultSectionSize(34);
    section.table->setDragEnabled(true);
    layout->addWidget(section.table);

    ZVCrateController *controller = &_controller;
    section.tableMenu = new QMenu(section.table);
    const int tag = section.tag;
    // Only tracks get this entry. The table is asked for when the entry is chosen, not when the
    // menu is built.
    if (tag == ZVCrateController::kTracksSection) {
        QAction *echofind = section.tableMenu->addAction(tr("Echofind This Track"));
        QObject::connect(echofind, &QAction::triggered, controller, [controller] {
            controller->echofindThisTrack(controller->tracksInCrateTableView());
        });
    }
    QAction *remove = section.tableMenu->addAction(tr("Remove from Crate"));
    // The three commands share one signature, so a pointer to the right one lets a single handler
    // serve every section. A tag that is neither tracks nor releases falls through to removeChart.
    void (ZVCrateController::*removeSelected)(QObject *)
        = tag == ZVCrateController::kTracksSection     ? &ZVCrateController::removeTrack
          : tag == ZVCrateController::kReleasesSection ? &ZVCrateController::removeRelease
                                                       : &ZVCrateController::removeChart;
    QObject::connect(remove, &QAction::triggered, controller, [controller, removeSelected, remove] {
        (controller->*removeSelected)(remove);
    });
    section.moveMenu = section.tableMenu->addMenu(tr("Move to Crate"));
    QMenu *move = section.moveMenu;
    // Nothing is put in the submenu here: aboutToShow fires each time just before it opens, which
    // is when the controller gets to update it.
    QObject::connect(move, &QMenu::aboutToShow, controller,
                     [controller, move] { controller->menuNeedsUpdate(move); });
    // Charts have no such submenu, so their section.ofInterestMenu is left untouched; code that
    // uses it has to allow for that.
    if (tag != ZVCrateController::kChartsSection) {
        section.ofInterestMenu = section.tableMenu->addMenu(tr("Of Interest"));
        ZVServices::attachOfInterestMenu(section.ofInterestMenu);
    }
    // The entries of every item list; crates are the move menu's business here.
    ZVItemMenuEntries::prepend(section.tableMenu, section.table,
                               ZVItemMenuEntries::allBut(ZVItemMenuEntries::AddToCrate));
    section.table->setTableMenu(section.tableMenu);
    ZVCrateTableView *table = section.table;
    // The column passed on is the header's logical index, which stays the same when columns are
    // moved on screen. The table goes with it so that the controller knows which list was clicked.
    QObject::connect(
        table->horizontalHeader(), &QHeaderView::sectionClicked, controller,
        [controller, table](int column) { controller->tableDidClickColumn(table, column); });
    // The columns come first, because setUpTable gives two of them a header image by identifier.
    addColumns(section);
    setUpTable(section);
}

// Columns are added from left to right. A chart list gets five: played, name, format, date added
// and flags. Track and release lists get nine, with the performer and label columns after the
// name.
void ZVCrateScreen::addColumns(ZVCrateSection &section)
{
    ZVCrateTableView *table = section.table;
    ZVCrateController *controller = &_controller;
    const int tag = section.tag;
    // The title is empty because setUpTable puts an image in this header. The key path stops at
    // the object itself, leaving the named transformer to derive what is shown.
    ZVTableColumn played(ZVCrateController::kPlayedStatusColumn, {}, QStringLiteral("object"),
                         QStringLiteral("ZVPlayedTransformer"), new ZVStandardTextCell, 22, 22);
    played.alignment = Qt::AlignCenter;
    table->addColumn(played);

    // Fills in what the text columns have in common: no transformer, a minimum width of 20 and
    // left alignment. An empty sort key path leaves the column without one.
    const auto textColumn
        = [](const QString &identifier, const QString &title, const QString &keyPath,
             ZVTableCell *cell, int width, const QString &sortKeyPath, bool hidden = false) {
              return ZVTableColumn{identifier, title,  keyPath,
                                   {},         cell,   width,
                                   20,         hidden, Qt::AlignLeft | Qt::AlignVCenter,
                                   sortKeyPath};
          };
    auto *name = new ZVHyperlinkTextCell;
    if (tag == ZVCrateController::kChartsSection) {
        name->setAction([controller](ZVTableView *sender) { controller->showChart(sender); });
        table->addColumn(textColumn(kNameColumn, tr("Name"), QStringLiteral("object.name"), name,
                                    240, QStringLiteral("object.name")));
    } else {
        // Track names and release names both lead to showRelease; only charts have a command of
        // their own.
        name->setAction([controller](ZVTableView *sender) { controller->showRelease(sender); });
        const bool tracks = tag == ZVCrateController::kTracksSection;
        table->addColumn(textColumn(tracks ? kTrackNameColumn : kReleaseNameColumn,
                                    tracks ? tr("Track Name") : tr("Release Name"),
                                    QStringLiteral("object.name"), name, 200,
                                    QStringLiteral("object.name")));
        // The cell receives the whole object, which gives no order by itself, so sorting uses the
        // performers string instead. The two columns after this one differ in the role given to
        // the cell, start hidden and have no sort key path.
        table->addColumn(textColumn(kArtistRemixerColumn, tr("Artist / Remixer"),
                                    QStringLiteral("object"),
                                    new ZVPerformerCell(QStringLiteral("All")), 170,
                                    QStringLiteral("object.sortablePerformersString")));
        table->addColumn(textColumn(kArtistColumn, tr("Artist"), QStringLiteral("object"),
                                    new ZVPerformerCell(QStringLiteral("Artist")), 140, {}, true));
        table->addColumn(textColumn(kRemixerColumn, tr("Remixer"), QStringLiteral("object"),
                                    new ZVPerformerCell(QStringLiteral("Remixer")), 140, {}, true));
        auto *label = new ZVLabelCell;
        label->setAction([controller](ZVTableView *sender) { controller->showLabel(sender); });
        // Shows the label object but sorts by its name.
        table->addColumn(textColumn(kLabelColumn, tr("Label"), QStringLiteral("object.label"),
                                    label, 130, QStringLiteral("object.label.name")));
    }
    // The list of formats is read now, so the controller must have it before the screen is built;
    // the editor is looked up only when a format is chosen. Choosing "wav" in row 3 of the tracks
    // list calls audioFormatChanged(kTracksSection, 3, "wav"); the tag is needed because row
    // numbers repeat across the lists.
    auto *format = new ZVCrateFormatCell(
        controller->audioFormats(), [controller, tag](int row, const QString &chosen) {
            controller->editor().audioFormatChanged(tag, row, chosen);
        });
    // Format and date added are read from the crate's own entry, so their key paths lack the
    // "object." step that leads to the track, release or chart.
    ZVTableColumn formatColumn
        = textColumn(kFormatColumn, tr("Format"), QStringLiteral("audioFormat"), format, 70,
                     QStringLiteral("audioFormat"));
    // Raises the helper's minimum of 20, so that this column can shrink from 70 to 50 at most.
    formatColumn.minimumWidth = 50;
    table->addColumn(formatColumn);
    ZVTableColumn dateAdded
        = textColumn(kDateAddedColumn, tr("Date Added"), QStringLiteral("dateAddedToCrate"),
                     new ZVStandardTextCell, 90, QStringLiteral("dateAddedToCrate"));
    // Set for the date alone; the other columns keep the default comparison of ZVTableColumn.
    dateAdded.sortComparison = zv::SortComparison::Compare;
    table->addColumn(dateAdded);
    // Built like the played column, with an image for a header, and added last so that it starts
    // at the right edge.
    ZVTableColumn flags(ZVCrateController::kFlagsColumn, {}, QStringLiteral("object"),
                        QStringLiteral("ZVOfInterestFlagTransformer"), new ZVStandardTextCell, 22,
                        22);
    flags.alignment = Qt::AlignCenter;
    table->addColumn(flags);
}

void ZVCrateScreen::setUpTable(ZVCrateSection &section)
{
    ZVCrateTableView *table = section.table;
    table->setHeaderImageNamed(QStringLiteral("played_header_16"),
                               ZVCrateController::kPlayedStatusColumn);
    table->setHeaderImageNamed(QStringLiteral("flag_header_16"), ZVCrateController::kFlagsColumn);
    // The same first step as in the column key paths, from a crate entry to the item it holds.
    table->setPrefix(QStringLiteral("object"));
    table->setTableDelegate(&_controller);
    table->setEventDelegate(&_controller);
    table->setHighlightItemsOfInterest(true);
    // The text columns share the width the others leave (the table fits its columns).
    table->horizontalHeader()->setStretchLastSection(false);
}
