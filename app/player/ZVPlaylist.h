#pragma once

#include "ZVModelTypes.h"
#include "ZVPlaylistItem.h"

#include "desktop/DesktopNotifier.h"
#include "foundation/Error.h"
#include "foundation/NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class ZVPlayer;
class ZVPlaylistDelegate;
class ZVPlaylistWindow;

namespace zv {
class ArrayController;
}

// The name of the playlist's file in the application support folder.
inline constexpr QLatin1StringView ZVPlaylistFilename{"Playlist.data"};

// The play queue of the preview player and a short history of what was played: rows of
// tracks played one after the other through the player, moving to the next row when a sample
// ends (or fails to load). The player controller appends to it; rows keep a state
// (ZVPlaylistItem::State) that follows the current row. Before each append the rows before
// the current one are trimmed to maxHistory(). Each started track is announced by a desktop
// notice. The rows are kept in "Playlist.data", written a few seconds after each change and
// when asked. The rows' array controller holds the selection of the playlist window.
// Main thread only.
class ZVPlaylist : public QObject
{
    Q_OBJECT

public:
    // User-defaults keys.
    static inline const QString kNotificationsKey = QStringLiteral("playerNotifications");
    static inline const QString kNotificationsNotWhenActiveKey
        = QStringLiteral("playerNotificationsNotWhenActive");
    static inline const QString kNoticeName = QStringLiteral("Currently playing track");
    static constexpr int kDefaultMaxHistory = 10;
    static constexpr int kSaveDelayMilliseconds = 3000;

    // A playlist kept in the file at that path (none: not kept).
    ZVPlaylist(ZVPlayer &player, const QString &filePath, QObject *parent = nullptr);
    // Kept in the application support folder.
    explicit ZVPlaylist(ZVPlayer &player, QObject *parent = nullptr);
    ~ZVPlaylist() override;

    ZVPlayer &player() const { return _player; }

    // Not owned; told of starts and of a list that ran out.
    ZVPlaylistDelegate *delegate() const { return _delegate; }
    void setDelegate(ZVPlaylistDelegate *delegate) { _delegate = delegate; }
    // Where the notices go (not owned); none: no notices.
    zv::DesktopNotifier *notifier() const { return _notifier; }
    // A notice of another notifier is not one this one can replace.
    void setNotifier(zv::DesktopNotifier *notifier)
    {
        _notifier = notifier;
        _notice = 0;
    }

    int maxHistory() const { return _maxHistory; }
    void setMaxHistory(int maxHistory) { _maxHistory = maxHistory; }

    // The rows, as ZVPlaylistItem objects (zv::archivableVariant), in playlist order.
    zv::ArrayController *controller() const { return _controller; }
    QList<ZVPlaylistItemPtr> items() const { return _items; }
    qsizetype indexOfItem(const ZVPlaylistItemPtr &item) const { return _items.indexOf(item); }
    // The row playing, paused or last started; null after the list ran out. It may have been
    // removed from the list.
    ZVPlaylistItemPtr currentItem() const { return _currentItem; }

    // Appends a row for the track and plays it; true when its sample opened.
    bool playTrack(const ZVTrackPtr &track);
    // Appends a row; plays it at once when there is no current row in the list.
    void addTrack(const ZVTrackPtr &track);
    // Plays that row; true when its sample opened. A track the player refuses is neither
    // announced nor made current: the row after it is played instead, when there is one.
    bool playItem(const ZVPlaylistItemPtr &item);
    // The row after the current one, or the end of the list.
    void playNextTrack();
    // The row before the current one, if any.
    void playPreviousTrack();
    // The first following row of another release, or the end of the list.
    void playNextRelease();
    // Recomputes every row's state from the current row and the player, then redraws.
    void updateState();
    // Removes rows before the current one while more than maxHistory() precede it.
    void maintainPlaylist();

    // Removes the selected rows; when the playing row was among them, plays the first
    // Pending row.
    void remove(QObject *sender = nullptr);
    // Removes every row; the current row stays current (a playing sample plays on).
    void removeAll(QObject *sender = nullptr);
    // Moves the rows at those indexes to stand before the row at `row` (the first row from
    // there on that is not moved; at the end when there is none). False, and nothing moved,
    // when an index is out of range or none is given.
    bool moveItems(const QList<qsizetype> &indexes, qsizetype row);

    // The now-playing notice for the track, unless notices are off or (when asked) the
    // application is active.
    void notifyUser(const ZVTrackPtr &track);

    // The playlist window, made on first use.
    ZVPlaylistWindow *window();
    // Shows the window (centred when it was not visible) and makes it key.
    void showPlaylist();
    // Shows the window with its top-left corner at the pointer (when it was not visible).
    void showPlaylistNextToCursor();

    QString filePath() const { return _filePath; }
    static QString defaultFilePath();
    // Writes the rows now, whole or not at all; false when the file could not be written (or
    // has no path). A failed write is handed to error, or without one shown in the bottom bar.
    bool save(zv::Error *error = nullptr);
    // Writes the rows on the queue of background saves, as save() without an error does.
    void saveInBackground();
    // Reads the rows back: rows stored as true are Playing until the next state update (which
    // makes them Played), rows stored as false Played, and the last row becomes the current
    // row (not played). Rows that cannot be read are left out. A missing or unreadable file
    // changes nothing. A file not read whole is kept aside as "Playlist.data.corrupt".
    bool load();

Q_SIGNALS:
    // The rows or their states changed.
    void rowsDidChange();

private:
    QByteArray archivedData() const;
    qsizetype indexOfCurrentItem() const;
    void finish();
    void rowsChanged();
    void scheduleSave();

    ZVPlayer &_player;
    ZVPlaylistDelegate *_delegate = nullptr;
    QPointer<zv::DesktopNotifier> _notifier;
    // The now-playing notice last posted: the next one replaces it.
    quint32 _notice = 0;
    zv::ArrayController *_controller;
    QList<ZVPlaylistItemPtr> _items;
    ZVPlaylistItemPtr _currentItem;
    int _maxHistory = 0;
    QString _filePath;
    QTimer _saveTimer;
    ZVPlaylistWindow *_window = nullptr;
    QList<zv::ObserverToken> _observers;
};
