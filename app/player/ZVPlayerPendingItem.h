#pragma once

#include "ZVModelTypes.h"

#include <memory>

// One request waiting in the player controller's queue: a track, release or chart, to be
// played or only added to the playlist. A release or chart is replaced by its fetched details.
class ZVPlayerPendingItem
{
public:
    ZVPlayerPendingItem(ZVItemPtr item, bool shouldPlay)
        : _shouldPlay(shouldPlay)
        , _item(std::move(item))
    {}

    ZVItemPtr item() const { return _item; }
    void setItem(const ZVItemPtr &item) { _item = item; }
    bool shouldPlay() const { return _shouldPlay; }
    void setShouldPlay(bool shouldPlay) { _shouldPlay = shouldPlay; }
    // Queued by continuous playback: when it cannot be played, the list goes on past it.
    bool isContinuation() const { return _continuation; }
    void setContinuation(bool continuation) { _continuation = continuation; }

private:
    bool _shouldPlay;
    ZVItemPtr _item;
    bool _continuation = false;
};

using ZVPlayerPendingItemPtr = std::shared_ptr<ZVPlayerPendingItem>;
