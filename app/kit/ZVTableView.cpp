#include "ZVTableView.h"

#include "ZVServices.h"
#include "ZVPasteboardTypes.h"
#include "ZVPlayerContentProvider.h"
#include "ZVScroller.h"
#include "ZVStandardTextCell.h"
#include "ZVTableCell.h"
#include "ZVTableModel.h"
#include "ZVTableViewCornerView.h"
#include "ZVTableViewDelegate.h"
#include "ZVTableViewHeaderView.h"
#include "ZVTheme.h"

#include "ZVItem.h"
#include "ZVObject.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/UserDefaults.h"
#include "ui/ArrayController.h"

#include <QAction>
#include <QSet>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <array>

const QString ZVTableViewColumnHideStateDidChangeNotification
    = QStringLiteral("ZVTableViewColumnHideStateDidChangeNotification");

namespace {

const QString kColumnsKey = QStringLiteral("NSTableView Columns %1");
const QString kHiddenColumnsKey = QStringLiteral("NSTableView Hidden Columns %1");
const QString kSortOrderingKey = QStringLiteral("NSTableView Sort Ordering %1");

constexpr int kDefaultRowHeight = 20;

const QStringList &actionNames()
{
    static const QStringList names{
        QStringLiteral("listen:"),        QStringLiteral("addToPlaylist:"),
        QStringLiteral("handleDoubleClick:"), QStringLiteral("removeSelectedItems:"),
        QStringLiteral("showInfo:"),      QStringLiteral("searchForSimilar:"),
        QStringLiteral("copy:"),          QStringLiteral("copyLink:"),
        QStringLiteral("showColumn:"),    QStringLiteral("hideColumn:"),
    };
    return names;
}

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// The tables that exist, so that a notification's object is only taken for a table when it
// is one.
QSet<const ZVTableView *> &liveTables()
{
    static QSet<const ZVTableView *> *tables = new QSet<const ZVTableView *>; // main thread
    return *tables;
}

// One row-tint rule: the table flag, the colour-set setting and the item test.
struct TintRule
{
    bool enabled;
    qint64 set;
    bool (*test)(const ZVItem &item);
};

bool isOfInterest(const ZVItem &item)
{
    return item.relevance() == 2;
}

} // namespace

ZVTableView::ZVTableView(QWidget *parent)
    : QTableView(parent)
{
    liveTables().insert(this);
    _model = new ZVTableModel(this);
    _header = new ZVTableViewHeaderView(this);
    setHorizontalHeader(_header);
    setModel(_model);

    // The table draws stripes, tints and the selection itself, before the cells.
    setShowGrid(false);
    setAlternatingRowColors(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    ZVScroller::install(this);
    setItemDelegate(new ZVStandardTextCell(this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    viewport()->setAutoFillBackground(false);
    // paintRows() covers every pixel of the viewport with opaque stripes, so the widgets
    // behind the table need not be drawn first whenever its rows change.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // Whatever the style, it finds nothing to draw for rows and selections.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Highlight})
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            colours.setColor(group, role, Qt::transparent);
    setPalette(colours);

    // The header image continues above the vertical scroll bar.
    _cornerView = new ZVTableViewCornerView;
    _cornerView->setFixedHeight(_header->height());
    addScrollBarWidget(_cornerView, Qt::AlignTop);

    connect(_header, &QHeaderView::sortIndicatorChanged, this,
            &ZVTableView::sortIndicatorDidChange);
    connect(_header, &QHeaderView::sectionResized, this, [this] { scheduleLayoutSave(); });
    connect(_header, &QHeaderView::sectionMoved, this, [this] { scheduleLayoutSave(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVTableView::viewSelectionDidChange);

    zv::NotificationCenter &center = zv::NotificationCenter::defaultCenter();
    _columnObserver = center.addObserver(
        ZVTableViewColumnHideStateDidChangeNotification, nullptr, this,
        [this](const zv::Notification &notification) { columnHideStateDidChange(notification); });
    _themeObserver = center.addObserver(ZVThemeDidChangeNotification, nullptr, this,
                                        [this](const zv::Notification &) {
                                            viewport()->update();
                                            _header->viewport()->update();
                                        });
}

ZVTableView::~ZVTableView()
{
    liveTables().remove(this);
    zv::NotificationCenter &center = zv::NotificationCenter::defaultCenter();
    center.removeObserver(_columnObserver);
    center.removeObserver(_themeObserver);
}

// --- set-up ---------------------------------------------------------------------------------

void ZVTableView::setController(zv::ArrayController *controller)
{
    if (_controller == controller)
        return;
    if (_controller)
        disconnect(_controller, nullptr, this, nullptr);
    _controller = controller;
    if (controller) {
        connect(controller, &zv::ArrayController::arrangedObjectsChanged, this,
                &ZVTableView::arrangedObjectsDidChange);
        connect(controller, &zv::ArrayController::selectionIndexesChanged, this,
                &ZVTableView::controllerSelectionDidChange);
        connect(controller, &zv::ArrayController::sortDescriptorsChanged, _header->viewport(),
                qOverload<>(&QWidget::update));
        connect(controller, &QObject::destroyed, this, &ZVTableView::arrangedObjectsDidChange);
    }
    arrangedObjectsDidChange();
}

void ZVTableView::setPrefix(const QString &prefix)
{
    _prefix = prefix.isEmpty() ? QStringLiteral("self") : prefix;
    viewport()->update();
}

ZVTableViewDelegate *ZVTableView::tableDelegate() const
{
    return _tableDelegateObject ? _tableDelegate : nullptr;
}

void ZVTableView::setTableDelegate(ZVTableViewDelegate *delegate)
{
    QObject *object = dynamic_cast<QObject *>(delegate);
    Q_ASSERT_X(!delegate || object, "ZVTableView", "the table delegate must be a QObject");
    _tableDelegateObject = object;
    _tableDelegate = object ? delegate : nullptr;
}

QMenu *ZVTableView::tableMenu() const
{
    return _tableMenu;
}

void ZVTableView::setTableMenu(QMenu *menu)
{
    _tableMenu = menu;
}

void ZVTableView::setHighlightItemsOfInterest(bool on)
{
    _highlightOfInterest = on;
    viewport()->update();
}

void ZVTableView::setHighlightItemsInCrate(bool on)
{
    _highlightInCrate = on;
    viewport()->update();
}

void ZVTableView::setHighlightItemsPurchased(bool on)
{
    _highlightPurchased = on;
    viewport()->update();
}

void ZVTableView::setHighlightItemsRestricted(bool on)
{
    _highlightRestricted = on;
    viewport()->update();
}

// --- columns --------------------------------------------------------------------------------

void ZVTableView::addColumn(const ZVTableColumn &column)
{
    ZVTableColumn added = column;
    if (added.title.isNull())
        added.title = added.identifier;
    _model->columnsWillChange();
    _columns.append(added);
    _model->columnsDidChange();
    // The reset drops the view's selection, not the list's: a table built for a list that
    // already has a selection (a screen built on first use) shows it.
    if (_controller && !_controller->selectionIndexes().isEmpty())
        controllerSelectionDidChange();
    const int logical = int(_columns.size()) - 1;
    if (added.cell) {
        added.cell->setParent(this);
        setItemDelegateForColumn(logical, added.cell);
    }
    _header->resizeSection(logical, added.width);
    _header->setMinimumSectionSize(std::min(_header->minimumSectionSize(), added.minimumWidth));
    setColumnHidden(logical, added.hidden, false);
}

int ZVTableView::columnWithIdentifier(const QString &identifier) const
{
    for (int i = 0; i < _columns.size(); ++i)
        if (_columns.at(i).identifier == identifier)
            return i;
    return -1;
}

ZVTableCell *ZVTableView::cellForColumn(int logicalIndex) const
{
    if (auto *cell = qobject_cast<ZVTableCell *>(itemDelegateForColumn(logicalIndex)))
        return cell;
    return qobject_cast<ZVTableCell *>(itemDelegate());
}

void ZVTableView::setHeaderImageNamed(const QString &imageName, const QString &identifier)
{
    const int logical = columnWithIdentifier(identifier);
    if (logical < 0)
        return;
    _columns[logical].headerImageName = imageName;
    _header->viewport()->update();
}

int ZVTableView::sortedColumn(bool *ascending) const
{
    if (!_controller || _controller->sortDescriptors().isEmpty())
        return -1;
    const zv::SortDescriptor primary = _controller->sortDescriptors().first();
    for (int i = 0; i < _columns.size(); ++i)
        if (!_columns.at(i).sortKeyPath.isEmpty() && _columns.at(i).sortKeyPath == primary.keyPath) {
            if (ascending)
                *ascending = primary.ascending;
            return i;
        }
    return -1;
}

void ZVTableView::setColumnHiddenByIdentifier(const QString &identifier, bool hidden)
{
    const int logical = columnWithIdentifier(identifier);
    if (logical >= 0)
        setColumnHidden(logical, hidden, false);
}

void ZVTableView::setColumnHidden(int logicalIndex, bool hidden, bool notify)
{
    if (logicalIndex < 0 || logicalIndex >= _columns.size())
        return;
    _columns[logicalIndex].hidden = hidden;
    QTableView::setColumnHidden(logicalIndex, hidden);
    scheduleLayoutSave();
    if (notify)
        zv::NotificationCenter::defaultCenter().post(
            ZVTableViewColumnHideStateDidChangeNotification, this,
            {{QStringLiteral("tableColumn"), _columns.at(logicalIndex).identifier}});
    startTracking();
}

void ZVTableView::columnHideStateDidChange(const zv::Notification &notification)
{
    // Tables share column state by autosave name; the change is applied without posting
    // again, so two tables never echo each other.
    const auto *sender = static_cast<const ZVTableView *>(notification.object);
    if (!sender || sender == this || !liveTables().contains(sender) || _autosaveName.isEmpty()
        || sender->_autosaveName != _autosaveName)
        return;
    const QString identifier = notification.userInfo.value(QStringLiteral("tableColumn")).toString();
    const int theirs = sender->columnWithIdentifier(identifier);
    const int mine = columnWithIdentifier(identifier);
    if (theirs < 0 || mine < 0)
        return;
    setColumnHidden(mine, sender->_columns.at(theirs).hidden, false);
}

void ZVTableView::updateEnableColumnsMenu(QMenu *menu)
{
    if (!menu)
        return;
    for (int visual = 0; visual < _header->count(); ++visual) {
        const int logical = _header->logicalIndex(visual);
        const ZVTableColumn &column = _columns.at(logical);
        QAction *action = menu->addAction(column.title.isEmpty() ? column.identifier
                                                                 : column.title);
        action->setData(column.identifier);
        action->setCheckable(true);
        action->setChecked(!column.hidden);
        action->setEnabled(true);
        const bool hidden = column.hidden;
        connect(action, &QAction::triggered, this, [this, action, hidden] {
            if (hidden)
                showColumn(action);
            else
                hideColumn(action);
        });
    }
}

void ZVTableView::showColumn(QObject *sender)
{
    if (auto *action = qobject_cast<QAction *>(sender))
        setColumnHidden(columnWithIdentifier(action->data().toString()), false, true);
}

void ZVTableView::hideColumn(QObject *sender)
{
    if (auto *action = qobject_cast<QAction *>(sender))
        setColumnHidden(columnWithIdentifier(action->data().toString()), true, true);
}

// --- saved layouts --------------------------------------------------------------------------

void ZVTableView::setAutosaveName(const QString &name)
{
    _autosaveName = name;
    restoreLayout();
}

void ZVTableView::scheduleLayoutSave()
{
    if (_autosaveName.isEmpty() || _restoringLayout || _layoutSaveScheduled)
        return;
    _layoutSaveScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _layoutSaveScheduled = false;
        saveLayout();
    });
}

void ZVTableView::saveLayout()
{
    if (_autosaveName.isEmpty())
        return;
    // Identifier and width in table order, as pairs; the hidden identifiers; the sort.
    QVariantList columns;
    QVariantList hidden;
    for (int visual = 0; visual < _header->count(); ++visual) {
        const int logical = _header->logicalIndex(visual);
        const ZVTableColumn &column = _columns.at(logical);
        columns.append(column.identifier);
        columns.append(QString::number(column.hidden ? column.width : _header->sectionSize(logical)));
        if (column.hidden)
            hidden.append(column.identifier);
    }
    QVariantList sort;
    if (_controller)
        for (const zv::SortDescriptor &descriptor : _controller->sortDescriptors()) {
            // Stored by the column that sorts by the key path.
            for (const ZVTableColumn &column : std::as_const(_columns))
                if (column.sortKeyPath == descriptor.keyPath) {
                    sort.append(QVariantMap{{QStringLiteral("Column"), column.identifier},
                                            {QStringLiteral("Ascending"), descriptor.ascending}});
                    break;
                }
        }
    defaults().setObject(columns, kColumnsKey.arg(_autosaveName));
    defaults().setObject(hidden, kHiddenColumnsKey.arg(_autosaveName));
    defaults().setObject(sort, kSortOrderingKey.arg(_autosaveName));
}

void ZVTableView::restoreLayout()
{
    if (_autosaveName.isEmpty() || _columns.isEmpty())
        return;
    _restoringLayout = true;
    const QVariantList columns = defaults().arrayForKey(kColumnsKey.arg(_autosaveName));
    // The named columns that still exist move to the front in the saved order, with their
    // saved widths; the others keep their order and width behind them.
    int nextVisual = 0;
    for (qsizetype i = 0; i + 1 < columns.size(); i += 2) {
        const int logical = columnWithIdentifier(columns.at(i).toString());
        if (logical < 0)
            continue;
        const int from = _header->visualIndex(logical);
        if (from < nextVisual)
            continue; // named twice
        if (from != nextVisual)
            _header->moveSection(from, nextVisual);
        ++nextVisual;
        bool ok = false;
        const int width = columns.at(i + 1).toString().toInt(&ok);
        if (ok && width > 0) {
            _columns[logical].width = width;
            _header->resizeSection(logical, width);
        }
    }
    if (defaults().objectForKey(kHiddenColumnsKey.arg(_autosaveName)).isValid()) {
        // The layout decides for the columns it names; a table that shares the autosave name
        // with other columns leaves this table's own columns as they are.
        const QVariantList hidden = defaults().arrayForKey(kHiddenColumnsKey.arg(_autosaveName));
        QSet<QString> names;
        for (const QVariant &name : hidden)
            names.insert(name.toString());
        QSet<QString> known = names;
        for (qsizetype i = 0; i < columns.size(); i += 2)
            known.insert(columns.at(i).toString());
        for (int logical = 0; logical < _columns.size(); ++logical) {
            const QString &identifier = _columns.at(logical).identifier;
            if (known.contains(identifier))
                setColumnHidden(logical, names.contains(identifier), false);
        }
    }
    const QVariantList sort = defaults().arrayForKey(kSortOrderingKey.arg(_autosaveName));
    if (!sort.isEmpty()) {
        const QVariantMap first = sort.first().toMap();
        const int logical = columnWithIdentifier(first.value(QStringLiteral("Column")).toString());
        if (logical >= 0 && !_columns.at(logical).sortKeyPath.isEmpty())
            _header->setSortIndicator(logical,
                                      first.value(QStringLiteral("Ascending"), true).toBool()
                                          ? Qt::AscendingOrder
                                          : Qt::DescendingOrder);
    }
    _restoringLayout = false;
}

void ZVTableView::sortIndicatorDidChange(int logicalIndex, Qt::SortOrder order)
{
    if (logicalIndex < 0 || logicalIndex >= _columns.size())
        return;
    const ZVTableColumn &column = _columns.at(logicalIndex);
    if (column.sortKeyPath.isEmpty() || !_controller)
        return;
    _controller->setSortDescriptors(
        {{column.sortKeyPath, order == Qt::AscendingOrder, column.sortComparison}});
    scheduleLayoutSave();
}

// --- rows -----------------------------------------------------------------------------------

int ZVTableView::rowCount() const
{
    return _controller ? int(_controller->arrangedCount()) : 0;
}

QVariant ZVTableView::rowObject(int row) const
{
    return _controller ? _controller->arrangedObjectAt(row) : QVariant();
}

QVariant ZVTableView::itemValue(int row) const
{
    if (!_controller || row < 0 || row >= rowCount())
        return QVariant();
    return _controller->valueForKeyPath(_controller->arrangedObjectAt(row), _prefix);
}

ZVObjectPtr ZVTableView::objectAtRow(int row) const
{
    return zv::archivableCast<ZVObject>(itemValue(row));
}

QList<int> ZVTableView::selectedRows() const
{
    QList<int> rows;
    if (!_controller)
        return rows;
    const QList<qsizetype> selection = _controller->selectionIndexes();
    rows.reserve(selection.size());
    for (qsizetype index : selection)
        rows.append(int(index));
    return rows;
}

QList<ZVObjectPtr> ZVTableView::itemsAtRows(const QList<int> &rows) const
{
    QList<ZVObjectPtr> items;
    items.reserve(rows.size());
    for (int row : rows)
        if (ZVObjectPtr object = objectAtRow(row))
            items.append(object);
    return items;
}

QList<ZVObjectPtr> ZVTableView::selectedItems() const
{
    return itemsAtRows(selectedRows());
}

QModelIndex ZVTableView::modelIndex(int row, int column) const
{
    return _model->index(row, column);
}

void ZVTableView::arrangedObjectsDidChange()
{
    _model->reset();
    // The rows are laid out now rather than on the next pass of the event loop, so that the
    // change is drawn in one repaint, not in one for the reset and another for the layout.
    executeDelayedItemsLayout();
    _press = Press();
    controllerSelectionDidChange();
    startTracking();
}

void ZVTableView::controllerSelectionDidChange()
{
    if (_syncingSelection)
        return;
    _syncingSelection = true;
    QItemSelection selection;
    const QList<int> rows = selectedRows();
    const int lastColumn = std::max(0, columnCount() - 1);
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        selection.select(modelIndex(rows.at(i), 0), modelIndex(rows.at(j), lastColumn));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    _syncingSelection = false;
    viewport()->update();
}

void ZVTableView::viewSelectionDidChange()
{
    viewport()->update();
    if (_syncingSelection || !_controller)
        return;
    _syncingSelection = true;
    QList<qsizetype> rows;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    _controller->setSelectionIndexes(rows);
    _syncingSelection = false;
}

bool ZVTableView::isRowHighlighted(int row) const
{
    return window()->focusWidget() == this && selectionModel()->isRowSelected(row, QModelIndex());
}

bool ZVTableView::drawsActiveSelection() const
{
    return hasFocus() && window()->isActiveWindow()
           && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// --- drawing --------------------------------------------------------------------------------

void ZVTableView::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(viewport());
        paintRows(painter, event->rect());
    }
    QTableView::paintEvent(event);
}

void ZVTableView::paintRows(QPainter &painter, const QRect &clip)
{
    const ZVTheme &theme = ZVTheme::theme();
    const QList<QColor> stripes = theme.tableRowBackgroundColours();
    auto stripe = [&](int row) { return stripes.value(row % 2, QColor(Qt::black)); };
    const int width = viewport()->width();
    const int rows = rowCount();
    const int defaultHeight = verticalHeader()->defaultSectionSize();

    // The settings are read at every redraw, so a change shows at once.
    const std::array<TintRule, 4> rules{{
        {_highlightPurchased, defaults().integerForKey(QStringLiteral("tableHighlightItemsPurchased")),
         [](const ZVItem &item) { return ZVServices::hasBeenPurchased(item); }},
        {_highlightRestricted,
         defaults().integerForKey(QStringLiteral("tableHighlightItemsRestrictions")),
         [](const ZVItem &item) { return ZVServices::isPurchaseRestricted(item); }},
        {_highlightInCrate, defaults().integerForKey(QStringLiteral("tableHighlightItemsInCrate")),
         [](const ZVItem &item) { return ZVServices::isInCrate(item); }},
        {_highlightOfInterest,
         defaults().integerForKey(QStringLiteral("tableHighlightItemsOfInterest")), &isOfInterest},
    }};
    const bool anyRule = std::any_of(rules.begin(), rules.end(),
                                     [](const TintRule &rule) { return rule.enabled && rule.set; });
    const QColor selectionColour = drawsActiveSelection() ? theme.tableSelectionActiveColour()
                                                          : theme.tableSelectionInactiveColour();

    // The rows in the clip rectangle, then stripes on below the last row.
    int first = 0;
    int y = 0;
    if (rows > 0) {
        first = rowAt(clip.top());
        if (first < 0)
            first = clip.top() < rowViewportPosition(0) ? 0 : rows;
        y = first < rows ? rowViewportPosition(first)
                         : rowViewportPosition(rows - 1) + rowHeight(rows - 1);
    }
    for (int row = first; row < rows && y <= clip.bottom(); ++row) {
        const int height = rowHeight(row);
        const QRect rect(0, y, width, height);
        QColor colour = stripe(row);
        if (anyRule) {
            if (const ZVItemPtr item = zv::archivableCast<ZVItem>(itemValue(row))) {
                for (const TintRule &rule : rules) {
                    if (!rule.enabled || rule.set == 0 || !rule.test(*item))
                        continue;
                    colour = theme.coloursForSet(unsigned(rule.set)).value(row % 2, colour);
                    break;
                }
            }
        }
        painter.fillRect(rect, colour);
        if (selectionModel()->isRowSelected(row, QModelIndex()))
            painter.fillRect(rect, selectionColour);
        y += height;
    }
    for (int row = std::max(first, rows); y <= clip.bottom(); ++row) {
        painter.fillRect(QRect(0, y, width, defaultHeight), stripe(row));
        y += defaultHeight;
    }
}

// --- keys and mouse -------------------------------------------------------------------------

void ZVTableView::keyPressEvent(QKeyEvent *event)
{
    if (ZVTableViewDelegate *delegate = tableDelegate(); delegate && delegate->tableKeyDown(event, this))
        return;
    const QString text = event->text();
    const bool enter = event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return;
    if (enter || (!text.isEmpty() && text.at(0) == QChar(13))) {
        handleDoubleClick(this);
        return;
    }
    if (!text.isEmpty() && text.at(0) == QChar(32) && !(event->modifiers() & Qt::ControlModifier)) {
        ZVServices::playbackClicked(this);
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy(this);
        return;
    }
    QTableView::keyPressEvent(event);
}

QList<ZVCellLink> ZVTableView::linksOfCell(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    auto *cell = qobject_cast<ZVTableCell *>(itemDelegateForColumn(column));
    if (!cell)
        cell = qobject_cast<ZVTableCell *>(itemDelegate());
    if (!cell)
        return {};
    return cell->links(this, modelIndex(row, column), visualRect(modelIndex(row, column)));
}

const ZVCellLink *ZVTableView::linkAt(const QList<ZVCellLink> &links, const QPointF &point,
                                      bool tracking) const
{
    for (const ZVCellLink &link : links) {
        if (tracking && link.onlyInActiveWindow && !window()->isActiveWindow())
            continue;
        if ((tracking ? link.trackingRect : link.textRect).contains(point))
            return &link;
    }
    return nullptr;
}

void ZVTableView::updateHover(const QPoint &position)
{
    if (_trackingStopped)
        return;
    Hover hover;
    const QModelIndex index = indexAt(position);
    if (index.isValid() && viewport()->rect().contains(position)) {
        const QList<ZVCellLink> links = linksOfCell(index.row(), index.column());
        if (const ZVCellLink *link = linkAt(links, position, true)) {
            hover.row = index.row();
            hover.column = index.column();
            hover.part = link->part;
        }
    }
    setHover(hover);
}

void ZVTableView::updateHoverFromCursor()
{
    if (!isVisible())
        return;
    const QPoint position = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(position))
        updateHover(position);
}

void ZVTableView::setHover(const Hover &hover)
{
    if (hover.row == _hover.row && hover.column == _hover.column && hover.part == _hover.part)
        return;
    const Hover old = _hover;
    _hover = hover;
    updateCell(old.row, old.column);
    updateCell(hover.row, hover.column);
    if (hover.row >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

int ZVTableView::hoveredPart(int row, int column) const
{
    return row >= 0 && row == _hover.row && column == _hover.column ? _hover.part : -1;
}

void ZVTableView::updateCell(int row, int column)
{
    if (row >= 0 && column >= 0)
        viewport()->update(visualRect(modelIndex(row, column)));
}

void ZVTableView::resetTracking()
{
    _hover = Hover();
    viewport()->unsetCursor();
    viewport()->update();
}

void ZVTableView::startTracking()
{
    _trackingStopped = false;
    resetTracking();
    updateHoverFromCursor();
}

void ZVTableView::stopTracking()
{
    _trackingStopped = true;
}

void ZVTableView::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    if (event->button() == Qt::RightButton) {
        // The context menu: above no row nothing happens and the selection stays; a row
        // that is not selected becomes the only selected one.
        if (!index.isValid())
            return;
        if (!selectionModel()->isRowSelected(index.row(), QModelIndex()) && _controller)
            _controller->setSelectionIndex(index.row());
        setFocus(Qt::MouseFocusReason);
        return;
    }
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const QList<ZVCellLink> links = linksOfCell(index.row(), index.column());
        if (linkAt(links, position, false)) {
            // A press on a link selects its row and is tracked to its release.
            if (_controller && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
                _controller->setSelectionIndex(index.row());
            setFocus(Qt::MouseFocusReason);
            _press = {index.row(), index.column(), true};
            updateCell(index.row(), index.column());
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void ZVTableView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    updateHover(position);
    if (_press.row >= 0) {
        const bool inside
            = linkAt(linksOfCell(_press.row, _press.column), position, false) != nullptr;
        if (inside != _press.inside) {
            _press.inside = inside;
            updateCell(_press.row, _press.column);
        }
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ZVTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (_press.row < 0 || event->button() != Qt::LeftButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    const Press press = _press;
    _press = Press();
    updateCell(press.row, press.column);
    // Only a release over a link line of the pressed cell fires.
    const QPoint position = event->position().toPoint();
    const QList<ZVCellLink> links = linksOfCell(press.row, press.column);
    const ZVCellLink *link = linkAt(links, position, false);
    if (!link)
        return;
    auto *cell = qobject_cast<ZVTableCell *>(itemDelegateForColumn(press.column));
    if (!cell)
        cell = qobject_cast<ZVTableCell *>(itemDelegate());
    if (!cell)
        return;
    _clickedRow = press.row;
    _clickedColumn = press.column;
    cell->linkClicked(this, modelIndex(press.row, press.column), link->part,
                      event->globalPosition().toPoint());
}

void ZVTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Below the rows a double-click does nothing.
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    _clickedRow = index.row();
    _clickedColumn = index.column();
    handleDoubleClick(this);
}

void ZVTableView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos()); // viewport coordinates
    if (!index.isValid()) {
        // Keyboard menus open on the current selection; the mouse needs a row.
        if (event->reason() == QContextMenuEvent::Mouse || selectedRows().isEmpty())
            return;
    } else if (!selectionModel()->isRowSelected(index.row(), QModelIndex()) && _controller) {
        _controller->setSelectionIndex(index.row());
    }
    setFocus(Qt::MouseFocusReason);
    if (_tableMenu)
        _tableMenu->popup(event->globalPos());
}

void ZVTableView::leaveEvent(QEvent *event)
{
    setHover(Hover());
    QTableView::leaveEvent(event);
}

void ZVTableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void ZVTableView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void ZVTableView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        viewport()->update();
    QTableView::changeEvent(event);
}

void ZVTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (_hover.row >= 0 || underMouse())
        startTracking();
}

bool ZVTableView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        setHover(Hover());
    return QTableView::viewportEvent(event);
}

// --- actions --------------------------------------------------------------------------------

bool ZVTableView::respondsToAction(const QString &action) const
{
    return actionNames().contains(action) || zv::Responder::respondsToAction(action);
}

bool ZVTableView::performAction(const QString &action, QObject *sender)
{
    if (action == QLatin1String("listen:"))
        listen(sender);
    else if (action == QLatin1String("addToPlaylist:"))
        addToPlaylist(sender);
    else if (action == QLatin1String("handleDoubleClick:"))
        handleDoubleClick(sender);
    else if (action == QLatin1String("removeSelectedItems:"))
        removeSelectedItems(sender);
    else if (action == QLatin1String("showInfo:"))
        showInfo(sender);
    else if (action == QLatin1String("searchForSimilar:"))
        searchForSimilar(sender);
    else if (action == QLatin1String("copy:"))
        copy(sender);
    else if (action == QLatin1String("copyLink:"))
        copyLink(sender);
    else if (action == QLatin1String("showColumn:"))
        showColumn(sender);
    else if (action == QLatin1String("hideColumn:"))
        hideColumn(sender);
    else
        return zv::Responder::performAction(action, sender);
    return true;
}

bool ZVTableView::validateAction(const QString &action, QObject *item)
{
    if (action == QLatin1String("copy:") || action == QLatin1String("copyLink:"))
        return !selectedRows().isEmpty();
    return zv::Responder::validateAction(action, item);
}

namespace {

// The items of every arranged row through the prefix, for the player.
QVariantList playableRows(const ZVTableView &table)
{
    QVariantList items;
    const int rows = table.rowCount();
    items.reserve(rows);
    for (int row = 0; row < rows; ++row)
        items.append(table.itemValue(row));
    return items;
}

} // namespace

void ZVTableView::listen(QObject *)
{
    // From the lowest selected row, or the first row.
    const QVariantList items = playableRows(*this);
    const QList<int> selection = selectedRows();
    auto provider = ZVPlayerContentProvider::withContent(items);
    provider->setSelectionIndex(items.isEmpty() ? -1 : (selection.isEmpty() ? 0 : selection.first()));
    provider->play();
}

void ZVTableView::addToPlaylist(QObject *)
{
    const QVariantList items = playableRows(*this);
    const QList<int> selection = selectedRows();
    auto provider = ZVPlayerContentProvider::withContent(items);
    if (!selection.isEmpty()) {
        QList<qsizetype> indexes;
        for (int row : selection)
            indexes.append(row);
        provider->setSelectionIndexes(indexes);
    }
    provider->addToPlaylist();
}

void ZVTableView::handleDoubleClick(QObject *sender)
{
    if (defaults().integerForKey(QStringLiteral("doubleClickOnItem")) == 0)
        listen(sender);
    else
        addToPlaylist(sender);
}

void ZVTableView::removeSelectedItems(QObject *)
{
    if (ZVTableViewDelegate *delegate = tableDelegate())
        delegate->tableRemoveSelectedItems(this);
}

void ZVTableView::showInfo(QObject *sender)
{
    for (const ZVObjectPtr &item : selectedItems()) {
        ZVTableViewDelegate *delegate = tableDelegate();
        if (delegate && delegate->tableShowInfo(sender))
            continue;
        ZVServices::showObject(item, true);
    }
}

void ZVTableView::searchForSimilar(QObject *)
{
    for (const ZVObjectPtr &object : selectedItems())
        if (!object->name().isEmpty())
            ZVServices::searchForAllMatching(object->name());
}

void ZVTableView::copy(QObject *)
{
    QStringList lines;
    for (const ZVObjectPtr &item : selectedItems())
        lines.append(item->copyText());
    auto *data = new QMimeData;
    data->setText(lines.join(QLatin1Char('\n')));
    QApplication::clipboard()->setMimeData(data);
}

void ZVTableView::copyLink(QObject *)
{
    auto *data = new QMimeData;
    writeLinkForFirstSelectedObjectToPasteBoard(data, true);
    QApplication::clipboard()->setMimeData(data);
}

namespace {

void writeLinks(QMimeData *data, const QList<ZVObjectPtr> &items, bool declareTypes)
{
    if (declareTypes)
        data->clear();
    QStringList texts;
    QStringList html;
    for (const ZVObjectPtr &item : items) {
        const QUrl url = item->linkURL();
        texts.append(url.toString(QUrl::FullyEncoded));
        html.append(item->linkHTML());
    }
    data->setHtml(html.join(QStringLiteral("<br/>")));
    // Only the first item's link goes out as a URL; none when nothing is selected.
    if (!items.isEmpty() && items.first()->linkURL().isValid())
        data->setUrls({items.first()->linkURL()});
    data->setText(texts.join(QLatin1Char('\n')));
}

} // namespace

void ZVTableView::writeLinkForFirstSelectedObjectToPasteBoard(QMimeData *data,
                                                              bool declareTypes) const
{
    if (data)
        writeLinks(data, selectedItems(), declareTypes);
}

QMimeData *ZVTableView::mimeDataForRows(const QList<int> &rows) const
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    const QList<ZVObjectPtr> items = itemsAtRows(sorted);
    if (items.isEmpty())
        return nullptr;
    QVariantList roots;
    for (const ZVObjectPtr &item : items)
        roots.append(zvObjectVariant(item));
    zv::Error error;
    const QByteArray archive = zv::KeyedArchiver::archivedDataWithRootObject(
        QVariant(roots), zv::PropertyListFormat::Binary, &error);
    if (archive.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(ZVItemPboardType, archive);
    // The links of the dragged rows, which need not be the selected ones.
    writeLinks(data, items, false);
    return data;
}

void ZVTableView::startDrag(Qt::DropActions supportedActions)
{
    const QList<int> rows = selectedRows();
    QMimeData *data = mimeDataForRows(rows);
    if (!data)
        return; // refused: nothing is written
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions | Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
               Qt::CopyAction);
}
