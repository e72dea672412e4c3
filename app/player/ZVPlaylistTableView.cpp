/*
 * Lets playlist rows be reordered by dragging and items from elsewhere be dropped into the queue.
 * A drag starts with an archive of the row indexes; while it hovers, validateDrop() turns the
 * pointer into an insertion row that setDropRow() keeps for paintEvent(), and the drop computes
 * that row afresh for acceptDrop(). The drag's source decides the path: the table itself means a
 * move by index, anything else means queueing through a content provider.
 */
#include "ZVPlaylistTableView.h"

#include "ZVItemPasteboard.h"
#include "ZVPasteboardTypes.h"
#include "ZVPlaylist.h"
#include "ZVPlaylistWindow.h"
#include "ZVPlayerContentProvider.h"
#include "ZVActions.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A press in the upper quarter of a row drops above it; lower down counts as on the row.
constexpr int kAboveRowFraction = 4;

} // namespace

ZVPlaylistTableView::ZVPlaylistTableView(ZVPlaylistWindow &window, QWidget *parent)
    : ZVTableView(parent)
    , _window(window)
{
    setAcceptDrops(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    viewport()->setAcceptDrops(true);
}

QMimeData *ZVPlaylistTableView::playlistMimeDataForRows(const QList<int> &rows) const
{
    QMimeData *data = mimeDataForRows(rows);
    if (!data)
        return nullptr;
    QList<int> sorted = rows;
    // The rows may come in any order, so the indexes are written ascending: rows 5, 2, 3 travel as
    // 2, 3, 5.
    std::sort(sorted.begin(), sorted.end());
    QVariantList indexes;
    indexes.reserve(sorted.size());
    for (int row : std::as_const(sorted))
        indexes.append(row);
    zv::Error error;
    const QByteArray archive = zv::KeyedArchiver::archivedDataWithRootObject(
        QVariant(indexes), zv::PropertyListFormat::Binary, &error);
    if (archive.isEmpty()) {
        // Until it is returned, data belongs to this method and has to be freed here.
        delete data;
        return nullptr;
    }
    data->setData(ZVPlaylistPboardType, archive);
    return data;
}

QList<qsizetype> ZVPlaylistTableView::draggedIndexes(const QMimeData *data)
{
    if (!data || !data->hasFormat(ZVPlaylistPboardType))
        return {};
    zv::Error error;
    const QVariant root = zv::KeyedUnarchiver::unarchiveObjectWithData(
        data->data(ZVPlaylistPboardType), &error, zv::KeyedUnarchiver::untrustedLimits());
    if (error || root.metaType() != QMetaType::fromType<QVariantList>())
        return {};
    QList<qsizetype> indexes;
    for (const QVariant &value : root.toList()) {
        bool ok = false;
        const qlonglong index = value.toLongLong(&ok);
        // toLongLong() would also parse a string such as "3", so strings are turned away by type.
        // One bad entry drops the whole list, so a move is never made with part of the rows.
        if (!ok || value.metaType() == QMetaType::fromType<QString>())
            return {};
        indexes.append(qsizetype(index));
    }
    return indexes;
}

int ZVPlaylistTableView::validateDrop(const QMimeData *data, const QObject *source,
                                      const QPoint &point) const
{
    if (!data)
        return -1;
    // A drag from another application has a null source and takes this path too. The pointer's
    // position plays no part here.
    if (source != this)
        return zvItemsFromMimeData(data).isEmpty() ? -1 : rowCount();
    if (!data->hasFormat(ZVPlaylistPboardType))
        return -1;
    const int row = rowAt(point.y());
    if (row < 0)
        return rowCount();
    const int top = rowViewportPosition(row);
    // With row 3 at a height of 20 the quarter is 20 / 4 = 5: an offset of 4 gives 3, an offset of
    // 5 gives 4. On the last row the lower part therefore gives the row count.
    return point.y() - top < rowHeight(row) / kAboveRowFraction ? row : row + 1;
}

bool ZVPlaylistTableView::acceptDrop(const QMimeData *data, const QObject *source, int row)
{
    if (row < 0 || !data)
        return false;
    if (source != this) {
        QVariantList items;
        for (const ZVItemPtr &item : zvItemsFromMimeData(data))
            items.append(zvObjectVariant(item));
        if (items.isEmpty())
            return false;
        auto provider = ZVPlayerContentProvider::withContent(items);
        QList<qsizetype> all;
        for (qsizetype i = 0; i < items.size(); ++i)
            all.append(i);
        // The selection must be in place before addToPlaylist(), which is passed no items or
        // indexes.
        provider->setSelectionIndexes(all);
        provider->addToPlaylist();
        return true;
    }
    const QList<qsizetype> indexes = draggedIndexes(data);
    // The row refers to the list as it stands before the move. An empty index list is refused
    // here, an index out of range by moveItems().
    return !indexes.isEmpty() && _window.playlist().moveItems(indexes, row);
}

void ZVPlaylistTableView::startDrag(Qt::DropActions)
{
    QMimeData *data = playlistMimeDataForRows(selectedRows());
    if (!data)
        return; // refused: nothing is written
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // exec() returns once the drag is over, so this clears the line however the drag ended.
    setDropRow(-1);
}

void ZVPlaylistTableView::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void ZVPlaylistTableView::dragMoveEvent(QDragMoveEvent *event)
{
    const int row = validateDrop(event->mimeData(), event->source(), event->position().toPoint());
    setDropRow(row);
    if (row < 0) {
        event->ignore();
        return;
    }
    // Own rows move; items from another list are copied into the queue.
    event->setDropAction(event->source() == this ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void ZVPlaylistTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropRow(-1);
    event->accept();
}

void ZVPlaylistTableView::dropEvent(QDropEvent *event)
{
    const int row = validateDrop(event->mimeData(), event->source(), event->position().toPoint());
    // Cleared before the drop is tried, so the line goes away on refusal as well.
    setDropRow(-1);
    if (!acceptDrop(event->mimeData(), event->source(), row)) {
        event->ignore();
        return;
    }
    event->setDropAction(event->source() == this ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void ZVPlaylistTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    // A row already selected keeps the whole selection; otherwise the clicked row becomes the
    // selection first, because listen() is not told which row was clicked.
    if (!selectionModel()->isRowSelected(index.row(), QModelIndex()))
        controller()->setSelectionIndex(index.row());
    _window.listen(this);
}

bool ZVPlaylistTableView::respondsToAction(const QString &action) const
{
    return action == zv::actions::listen || action == zv::actions::handleDoubleClick
           || ZVTableView::respondsToAction(action);
}

bool ZVPlaylistTableView::performAction(const QString &action, QObject *sender)
{
    if (action == zv::actions::listen || action == zv::actions::handleDoubleClick) {
        _window.listen(sender);
        return true;
    }
    return ZVTableView::performAction(action, sender);
}

void ZVPlaylistTableView::setDropRow(int row)
{
    // Move events arrive for small pointer steps, so the viewport is repainted only when the
    // insertion row changes.
    if (row == _dropRow)
        return;
    _dropRow = row;
    viewport()->update();
}

void ZVPlaylistTableView::paintEvent(QPaintEvent *event)
{
    ZVTableView::paintEvent(event);
    if (_dropRow < 0)
        return;
    // The drop line above the row the rows would land before.
    const int rows = rowCount();
    int y = 0;
    if (_dropRow < rows)
        y = rowViewportPosition(_dropRow);
    else if (rows > 0)
        y = rowViewportPosition(rows - 1) + rowHeight(rows - 1);
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}
