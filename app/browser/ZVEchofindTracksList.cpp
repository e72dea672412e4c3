/*
 * Shows a list of tracks in a read-only table and keeps the same tracks in a list beside it. The
 * constructor builds the table inside the controller's view; setTracks refills both, so that row n
 * of the table stands for entry n of the list. Lookups read the list and not the cells.
 */
#include "ZVEchofindTracksList.h"

#include "ZVObject.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "ZVView.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

ZVEchofindTracksList::ZVEchofindTracksList(QObject *parent)
    : ZVController(parent)
{
    auto *view = new ZVView;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _table = new QTableWidget(0, 4);
    _table->setHorizontalHeaderLabels({tr("#"), tr("Track Name"), tr("Artist"), tr("Release Name")});
    _table->horizontalHeader()->setStretchLastSection(true);
    _table->verticalHeader()->hide();
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(_table);
    setView(view);
}

void ZVEchofindTracksList::setTracks(const QList<ZVTrackPtr> &tracks)
{
    // Null entries are dropped first, so the row loop can use each track unchecked and the
    // numbering has no gaps.
    _tracks.clear();
    for (const ZVTrackPtr &track : tracks) {
        if (track)
            _tracks.append(track);
    }
    // The rows must exist before setItem fills them; a shorter list also loses its surplus rows
    // here.
    _table->setRowCount(int(_tracks.size()));
    for (int row = 0; row < _tracks.size(); ++row) {
        const ZVTrackPtr &track = _tracks.at(row);
        QStringList artists;
        for (const ZVPerformerPtr &performer : track->performers())
            artists.append(performer->name());
        const ZVReleasePtr release = track->releaseInfo();
        const QStringList cells{QString::number(row + 1), track->name(),
                                artists.join(QStringLiteral(", ")),
                                release ? release->name() : QString()};
        for (int column = 0; column < cells.size(); ++column)
            _table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
}

void ZVEchofindTracksList::showTrackNumberColumn(bool show)
{
    _table->setColumnHidden(0, !show);
}

bool ZVEchofindTracksList::containsItem(const ZVObjectPtr &item) const
{
    for (const ZVTrackPtr &track : _tracks) {
        if (ZVObject::isEqual(track, item))
            return true;
    }
    return false;
}
