// The table's column layout: which columns show (its columns menu, and the hidden state
// shared by every table with the same autosave name) and the order, widths and sort saved
// under the autosave name and restored from it.
#include "ZVTableView.h"

#include "ZVTableViewHeaderCell.h"
#include "ZVTableViewHeaderView.h"

#include "foundation/UserDefaults.h"
#include "ui/ArrayController.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

constexpr QLatin1StringView kColumnsKey{"NSTableView Columns %1"};
constexpr QLatin1StringView kHiddenColumnsKey{"NSTableView Hidden Columns %1"};
constexpr QLatin1StringView kSortOrderingKey{"NSTableView Sort Ordering %1"};

} // namespace

QSet<const ZVTableView *> &ZVTableView::liveTables()
{
    static QSet<const ZVTableView *> *tables = new QSet<const ZVTableView *>; // main thread
    return *tables;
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
    // A shown table makes room for the column or takes what it leaves; one being built keeps
    // its columns' own widths until it is laid out.
    if (isVisible())
        fitColumnsToWidth();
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
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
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
    defaults.setObject(columns, kColumnsKey.arg(_autosaveName));
    defaults.setObject(hidden, kHiddenColumnsKey.arg(_autosaveName));
    defaults.setObject(sort, kSortOrderingKey.arg(_autosaveName));
}

void ZVTableView::restoreLayout()
{
    if (_autosaveName.isEmpty() || _columns.isEmpty())
        return;
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    _restoringLayout = true;
    const QVariantList columns = defaults.arrayForKey(kColumnsKey.arg(_autosaveName));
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
    if (defaults.objectForKey(kHiddenColumnsKey.arg(_autosaveName)).isValid()) {
        // The layout decides for the columns it names; a table that shares the autosave name
        // with other columns leaves this table's own columns as they are.
        const QVariantList hidden = defaults.arrayForKey(kHiddenColumnsKey.arg(_autosaveName));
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
    const QVariantList sort = defaults.arrayForKey(kSortOrderingKey.arg(_autosaveName));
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

int ZVTableView::minimumWidthForColumn(int logicalIndex) const
{
    const ZVTableColumn &column = _columns.at(logicalIndex);
    if (!column.headerImageName.isEmpty())
        return column.minimumWidth;
    return std::max(column.minimumWidth,
                    ZVTableViewHeaderCell::widthForTitle(column.title,
                                                         !column.sortKeyPath.isEmpty()));
}

void ZVTableView::fitColumnsToWidth()
{
    const int room = viewport()->width();
    // A layout being restored keeps its saved widths until the view next changes width.
    if (room <= 0 || _fittingColumns || _restoringLayout || !_fitsColumnsToWidth)
        return;
    _fittingColumns = true;
    QList<int> flexible;
    int used = 0;
    for (int logical = 0; logical < _columns.size(); ++logical) {
        if (isColumnHidden(logical))
            continue;
        const int minimum = minimumWidthForColumn(logical);
        if (_header->sectionSize(logical) < minimum)
            _header->resizeSection(logical, minimum);
        used += _header->sectionSize(logical);
        if (_columns.at(logical).isFlexible())
            flexible.append(logical);
    }
    // Shared in proportion to the columns' widths; a column held at its minimum drops out
    // and the others share the rest.
    int excess = room - used;
    while (excess != 0 && !flexible.isEmpty()) {
        int total = 0;
        for (int logical : std::as_const(flexible))
            total += _header->sectionSize(logical);
        QList<int> next;
        int given = 0;
        for (qsizetype i = 0; i < flexible.size(); ++i) {
            const int logical = flexible.at(i);
            const int size = _header->sectionSize(logical);
            int share = i + 1 == flexible.size() ? excess - given
                                                 : int(qint64(excess) * size / std::max(1, total));
            const int minimum = minimumWidthForColumn(logical);
            if (size + share <= minimum)
                share = minimum - size;
            else
                next.append(logical);
            _header->resizeSection(logical, size + share);
            given += share;
        }
        excess -= given;
        if (next.size() == flexible.size() && given == 0)
            break;
        flexible = next;
    }
    _fittingColumns = false;
}
