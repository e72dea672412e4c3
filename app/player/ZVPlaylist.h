#pragma once

#include "ZVModelTypes.h"
#include "ZVPlaylistItem.h"

#include "foundation/NotificationCenter.h"

#include <QList>
#include <QObject>

class ZVPlayer;
class ZVPlaylistDelegate;

// The play queue of the preview player: rows of tracks played one after the other through the
// player, moving to the next row when a sample ends (or fails to load). The player controller
// appends to it; rows keep a state (ZVPlaylistItem::State) that follows the current row.
// Main thread only.
class ZVPlaylist : public QObject
{
    Q_OBJECT

public:
    explicit ZVPlaylist(ZVPlayer &player, QObject *parent = nullptr);
    ~ZVPlaylist() override;

    // Not owned; told of starts and of a list that ran out.
    ZVPlaylistDelegate *delegate() const { return _delegate; }
    void setDelegate(ZVPlaylistDelegate *delegate) { _delegate = delegate; }

    QList<ZVPlaylistItemPtr> items() const { return _items; }
    // The row playing, paused or last started; null after the list ran out. It may have been
    // removed from the list.
    ZVPlaylistItemPtr currentItem() const { return _currentItem; }

    // Appends a row for the track and plays it; true when its sample opened.
    bool playTrack(const ZVTrackPtr &track);
    // Appends a row; plays it at once when there is no current row in the list.
    void addTrack(const ZVTrackPtr &track);
    // Plays that row; true when its sample opened.
    bool playItem(const ZVPlaylistItemPtr &item);
    // The row after the current one, or the end of the list.
    void playNextTrack();
    // The row before the current one, if any.
    void playPreviousTrack();
    // The first following row of another release, or the end of the list.
    void playNextRelease();
    void updateState();

private:
    qsizetype indexOfCurrentItem() const;
    void finish();

    ZVPlayer &_player;
    ZVPlaylistDelegate *_delegate = nullptr;
    QList<ZVPlaylistItemPtr> _items;
    ZVPlaylistItemPtr _currentItem;
    QList<zv::ObserverToken> _observers;
};
