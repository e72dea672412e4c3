#pragma once

#include "ZVTableView.h"

#include <QList>

class QMimeData;
class ZVPlaylistWindow;

// What a drag of playlist rows carries besides the item archive: the keyed archive of the
// dragged rows' indexes (a list of integers), read only by the playlist table it came from.
inline constexpr QLatin1StringView ZVPlaylistPboardType{"application/x-zarvel-playlist-rows"};

// The playlist window's item table: drags carry the rows' tracks and their indexes, drops of
// its own rows reorder the playlist, and a double-click plays the row in place (instead of
// handing it to the player again). Main thread only.
class ZVPlaylistTableView : public ZVTableView
{
    Q_OBJECT

public:
    explicit ZVPlaylistTableView(ZVPlaylistWindow &window, QWidget *parent = nullptr);

    // The tracks of the rows under ZVItemPboardType (and their links) and the rows' indexes
    // under ZVPlaylistPboardType; null when either archive cannot be made.
    QMimeData *playlistMimeDataForRows(const QList<int> &rows) const;
    // The indexes a drag carries; none when it carries no readable index archive.
    static QList<qsizetype> draggedIndexes(const QMimeData *data);

    // Where a drop at that viewport point lands. The table's own rows (from source) land
    // above the row under the point's upper quarter, otherwise above the row after it; the
    // row count below the last row. Store items dragged in from elsewhere are queued, so they
    // land after the last row. -1 for any other drag, which is refused.
    int validateDrop(const QMimeData *data, const QObject *source, const QPoint &point) const;
    // Moves the table's own dragged rows above `row`, or queues the store items dragged in
    // (tracks, and the tracks of releases and charts) through the player; false when the
    // drag is refused or its indexes do not fit the playlist.
    bool acceptDrop(const QMimeData *data, const QObject *source, int row);


    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setDropRow(int row);

    ZVPlaylistWindow &_window;
    int _dropRow = -1;
};
