#pragma once

#include "ZVController.h"

#include "ZVModelTypes.h"

#include <QList>

class QTableWidget;

// The tracks list the Echofind page embeds, until the store's own tracks list is built: a
// plain table of the tracks' names, artists and releases with the same calls.
class ZVEchofindTracksList : public ZVController
{
    Q_OBJECT

public:
    explicit ZVEchofindTracksList(QObject *parent = nullptr);

    void setTracks(const QList<ZVTrackPtr> &tracks);
    QList<ZVTrackPtr> tracks() const { return _tracks; }
    void showTrackNumberColumn(bool show);
    bool containsItem(const ZVObjectPtr &item) const override;

    QTableWidget *table() const { return _table; }

private:
    QList<ZVTrackPtr> _tracks;
    QTableWidget *_table = nullptr;
};
