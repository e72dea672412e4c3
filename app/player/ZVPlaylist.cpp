#include "ZVPlaylist.h"

#include "ZVPlayer.h"
#include "ZVPlayerNotifications.h"
#include "ZVPlaylistDelegate.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

namespace {

// Room for the usual length of a listening session.
constexpr qsizetype kInitialCapacity = 50;

bool sameRelease(const ZVTrackPtr &a, const ZVTrackPtr &b)
{
    const ZVReleasePtr first = a ? a->releaseInfo() : nullptr;
    const ZVReleasePtr second = b ? b->releaseInfo() : nullptr;
    if (!first || !second)
        return first == second;
    return first == second || first->identifier() == second->identifier();
}

} // namespace

ZVPlaylist::ZVPlaylist(ZVPlayer &player, QObject *parent)
    : QObject(parent)
    , _player(player)
{
    _items.reserve(kInitialCapacity);
    auto &center = zv::NotificationCenter::defaultCenter();
    _observers.append(center.addObserver(playbackDidFinishNotification, &_player, this,
                                         [this](const zv::Notification &) { playNextTrack(); }));
    for (const QString &name : {playbackDidStartNotification, playbackDidStopNotification}) {
        _observers.append(center.addObserver(name, &_player, this,
                                             [this](const zv::Notification &) { updateState(); }));
    }
}

ZVPlaylist::~ZVPlaylist()
{
    for (zv::ObserverToken token : _observers)
        zv::NotificationCenter::defaultCenter().removeObserver(token);
}

bool ZVPlaylist::playTrack(const ZVTrackPtr &track)
{
    auto item = std::make_shared<ZVPlaylistItem>(track);
    _items.append(item);
    return playItem(item);
}

void ZVPlaylist::addTrack(const ZVTrackPtr &track)
{
    auto item = std::make_shared<ZVPlaylistItem>(track);
    _items.append(item);
    if (indexOfCurrentItem() < 0)
        playItem(item);
    else
        updateState();
}

bool ZVPlaylist::playItem(const ZVPlaylistItemPtr &item)
{
    if (!item)
        return false;
    const bool opened = _player.playTrack(item->track());
    if (_currentItem && _currentItem != item)
        _currentItem->setState(ZVPlaylistItem::Played);
    _currentItem = item;
    if (_delegate)
        _delegate->playlistDidStart(this, item->track());
    updateState();
    return opened;
}

void ZVPlaylist::playNextTrack()
{
    const qsizetype current = indexOfCurrentItem();
    if (current >= 0 && current + 1 < _items.size()) {
        playItem(_items.at(current + 1));
        return;
    }
    finish();
}

void ZVPlaylist::playPreviousTrack()
{
    const qsizetype current = indexOfCurrentItem();
    if (current > 0)
        playItem(_items.at(current - 1));
}

void ZVPlaylist::playNextRelease()
{
    const qsizetype current = indexOfCurrentItem();
    if (current < 0)
        return;
    const ZVTrackPtr playing = _currentItem->track();
    for (qsizetype i = current; i < _items.size(); ++i) {
        if (!sameRelease(_items.at(i)->track(), playing)) {
            playItem(_items.at(i));
            return;
        }
    }
    finish();
}

void ZVPlaylist::finish()
{
    if (_currentItem)
        _currentItem->setState(ZVPlaylistItem::Played);
    _currentItem.reset();
    if (_delegate)
        _delegate->playlistDidFinish(this);
    updateState();
}

void ZVPlaylist::updateState()
{
    const qsizetype current = indexOfCurrentItem();
    const ZVTrackPtr playing = _player.currentTrack();
    for (qsizetype i = 0; i < _items.size(); ++i) {
        ZVPlaylistItem &row = *_items.at(i);
        if (current >= 0 && i > current)
            row.setState(ZVPlaylistItem::Pending);
        else if (current < 0 && row.state() != ZVPlaylistItem::Played)
            row.setState(ZVPlaylistItem::Pending);
        if (row.state() == ZVPlaylistItem::Pending && current >= 0 && i < current)
            row.setState(row.hasBeenPlayed() ? ZVPlaylistItem::Played : ZVPlaylistItem::NotPlayed);
        if (row.state() == ZVPlaylistItem::Playing) {
            row.setState(ZVPlaylistItem::Played);
            row.setHasBeenPlayed(true);
        }
        if (playing && playing == row.track())
            row.setState(ZVPlaylistItem::Playing);
    }
}

qsizetype ZVPlaylist::indexOfCurrentItem() const
{
    return _currentItem ? _items.indexOf(_currentItem) : -1;
}
