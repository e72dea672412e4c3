/*
 * Builds a ZVTableView with a visible "Track" column and a hidden "Artists" one, each title
 * doubling as the column's identifier.
 */
#include "ItemTableFixture.h"

#include "ZVTableView.h"

QWidget *makeItemTable(QWidget *parent)
{
    auto *table = new ZVTableView(parent);
    ZVTableColumn track;
    track.identifier = track.title = QStringLiteral("Track");
    ZVTableColumn artists;
    artists.identifier = artists.title = QStringLiteral("Artists");
    artists.hidden = true;
    table->addColumn(track);
    table->addColumn(artists);
    return table;
}
