/*
 * Keeps the ordered rows of the playlist, drives the player through them and stores them in a
 * file. _items holds the rows and _currentItem the one last started; its index is looked up when
 * needed, so rows may move or vanish around it. Changes to the list go through rowsChanged(),
 * which refills the array controller, and then through updateState(), which derives the row
 * states, starts the save timer and emits rowsDidChange. When the player reports a finished track,
 * playNextTrack() goes on to the next row or ends the list.
 */
#include "ZVPlaylist.h"

#include "ApplicationSupport.h"
#include "PlayerLogging.h"
#include "WindowPlacement.h"
#include "ZVKeyValue.h"
#include "ZVPerformer.h"
#include "ZVPlayer.h"
#include "ZVPlayerNotifications.h"
#include "ZVPlaylistDelegate.h"
#include "ZVPlaylistStateTransformer.h"
#include "ZVPlaylistWindow.h"
#include "ZVRelease.h"
#include "ZVSaveFailures.h"
#include "ZVTrack.h"

#include "desktop/DesktopNotifier.h"
#include "foundation/Folders.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "foundation/UserDefaults.h"
#include "ui/ArrayController.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Room for the usual length of a listening session.
constexpr qsizetype kInitialCapacity = 50;
constexpr QLatin1StringView kItemsKey{"items"};

// Two tracks without a release count as the same, one with and one without as different.
// Identifiers are compared as well, since one release may be represented by two objects.
bool sameRelease(const ZVTrackPtr &a, const ZVTrackPtr &b)
{
    const ZVReleasePtr first = a ? a->releaseInfo() : nullptr;
    const ZVReleasePtr second = b ? b->releaseInfo() : nullptr;
    if (!first || !second)
        return first == second;
    return first == second || first->identifier() == second->identifier();
}

// Rows are playlist items; "track..." leads to the row's track, "state" to its state.
QVariant rowValueForKeyPath(const QVariant &row, const QString &keyPath)
{
    const auto item = zv::archivableCast<ZVPlaylistItem>(row);
    if (!item)
        return zvValueForKeyPath(row, keyPath);
    if (keyPath == QLatin1String("self"))
        return row;
    if (keyPath == QLatin1String("state"))
        return item->state();
    static const QString trackKey = QStringLiteral("track");
    if (keyPath == trackKey)
        return zvObjectVariant(item->track());
    // The dot is part of the prefix, so a key that merely begins with "track" does not match.
    // "track.name" is passed on to the track as "name".
    if (keyPath.startsWith(trackKey + u'.'))
        return zvValueForKeyPath(zvObjectVariant(item->track()), keyPath.mid(trackKey.size() + 1));
    return {};
}

} // namespace

ZVPlaylist::ZVPlaylist(ZVPlayer &player, QObject *parent)
    : ZVPlaylist(player, defaultFilePath(), parent)
{}

ZVPlaylist::ZVPlaylist(ZVPlayer &player, const QString &filePath, QObject *parent)
    : QObject(parent)
    , _player(player)
    , _controller(new zv::ArrayController(this))
    , _filePath(filePath)
{
    ZVPlaylistItem::registerArchiveClass();
    ZVPlaylistStateTransformer::registerForPlayer(&_player);
    setMaxHistory(kDefaultMaxHistory);
    _items.reserve(kInitialCapacity);
    _controller->setKeyPathAccessor(&rowValueForKeyPath);
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(kSaveDelayMilliseconds);
    connect(&_saveTimer, &QTimer::timeout, this, [this] { saveInBackground(); });

    auto &center = zv::NotificationCenter::defaultCenter();
    // A finished track moves the list on, while a start or stop only renews the row states. All
    // three are observed for this player alone.
    _observers.append(center.addObserver(playbackDidFinishNotification, &_player, this,
                                         [this](const zv::Notification &) { playNextTrack(); }));
    for (const zv::NotificationName name :
         {playbackDidStartNotification, playbackDidStopNotification}) {
        _observers.append(center.addObserver(name, &_player, this,
                                             [this](const zv::Notification &) { updateState(); }));
    }
}

ZVPlaylist::~ZVPlaylist()
{
    // Observers go first, so no notification can change the list during the steps below.
    for (zv::ObserverToken token : _observers)
        zv::NotificationCenter::defaultCenter().removeObserver(token);
    // An active timer means changes not yet written, and it would end with this object without
    // firing.
    if (_saveTimer.isActive())
        save();
    // The window holds a reference to this list and so must not outlive it.
    delete _window;
}

// --- rows

bool ZVPlaylist::playTrack(const ZVTrackPtr &track)
{
    // Trimmed before the new row is appended, while the current row still marks where the history
    // ends.
    maintainPlaylist();
    auto item = std::make_shared<ZVPlaylistItem>(track);
    _items.append(item);
    rowsChanged();
    // The new row is the last, so if the player refuses it there is none to fall back on and the
    // result is false. The row stays in the list even then.
    return playItem(item);
}

void ZVPlaylist::addTrack(const ZVTrackPtr &track)
{
    maintainPlaylist();
    auto item = std::make_shared<ZVPlaylistItem>(track);
    _items.append(item);
    rowsChanged();
    // Without a current row, as in an empty list or after finish(), the track starts at once.
    // Otherwise it waits, and updateState() marks it Pending.
    if (indexOfCurrentItem() < 0)
        playItem(item);
    else
        updateState();
}

bool ZVPlaylist::playItem(const ZVPlaylistItemPtr &item)
{
    // A refused track passes the list on to the following rows, one at a time.
    for (qsizetype index = _items.indexOf(item); index >= 0 && index < _items.size(); ++index) {
        // Held by its own pointer, so the row stays alive even if the list changes during the
        // calls below.
        const ZVPlaylistItemPtr row = _items.at(index);
        // The selection follows each attempt. If rows 3 and 4 are refused and 5 starts, row 5 ends
        // up selected and current, and the result is true.
        _controller->setSelectionIndex(index);
        if (!_player.playTrack(row->track()))
            continue;
        notifyUser(row->track());
        // The row left behind counts as Played from here on. updateState() below still makes it
        // Pending if it now lies after the new current row, as when going back.
        if (_currentItem && _currentItem != row)
            _currentItem->setState(ZVPlaylistItem::Played);
        _currentItem = row;
        if (_delegate)
            _delegate->playlistDidStart(this, row->track());
        // A start notification arriving during playTrack() still finds the old _currentItem, so
        // the states have to be worked out again now that it has changed.
        updateState();
        return true;
    }
    // Reached when the item is not in the list or every row from it on was refused; _currentItem
    // is left as it was.
    updateState();
    return false;
}

void ZVPlaylist::playNextTrack()
{
    const qsizetype current = indexOfCurrentItem();
    if (current >= 0 && current + 1 < _items.size()) {
        playItem(_items.at(current + 1));
        return;
    }
    // Taken both after the last row and when there is no current row.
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
    // Looks forward only. With releases A A B B and the first row current, the third row is
    // played; if no later row differs, the list is finished.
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
    // Must come before the reset: without a current row, updateState() turns any row that is not
    // Played into Pending.
    if (_currentItem)
        _currentItem->setState(ZVPlaylistItem::Played);
    _currentItem.reset();
    // The delegate is told when there is no current row any more, so a track it adds from here
    // starts at once.
    if (_delegate)
        _delegate->playlistDidFinish(this);
    updateState();
}

void ZVPlaylist::updateState()
{
    const qsizetype current = indexOfCurrentItem();
    const ZVTrackPtr playing = _player.currentTrack();
    // Works out each state from the row's place relative to the current one. After a jump from row
    // 0 to row 2 of five, row 0 is Played, row 1 NotPlayed, row 2 Playing and rows 3 and 4
    // Pending. If the player holds another track than row 2's, that row does not become Playing.
    for (qsizetype i = 0; i < _items.size(); ++i) {
        ZVPlaylistItem &row = *_items.at(i);
        if (current >= 0 && i > current)
            row.setState(ZVPlaylistItem::Pending);
        else if (current < 0 && row.state() != ZVPlaylistItem::Played)
            row.setState(ZVPlaylistItem::Pending);
        // Going back turns later rows Pending again, which loses their Played state;
        // hasBeenPlayed() remembers it for when the list moves past them once more.
        if (row.state() == ZVPlaylistItem::Pending && current >= 0 && i < current)
            row.setState(row.hasBeenPlayed() ? ZVPlaylistItem::Played : ZVPlaylistItem::NotPlayed);
        // A row still playing passes through here too: it is marked as having been played and gets
        // its Playing state back below.
        if (row.state() == ZVPlaylistItem::Playing) {
            row.setState(ZVPlaylistItem::Played);
            row.setHasBeenPlayed(true);
        }
        // Only the current row plays: another row of the same track, or the row left when
        // the list ran out, does not.
        if (i == current && playing && playing == row.track())
            row.setState(ZVPlaylistItem::Playing);
    }
    scheduleSave();
    Q_EMIT rowsDidChange();
}

void ZVPlaylist::maintainPlaylist()
{
    qsizetype current = indexOfCurrentItem();
    if (current < 0)
        return;
    bool trimmed = false;
    // Keeps at most _maxHistory rows before the current one. With a limit of 10 and the current
    // row at 12, two rows go and the current one is then at 10. Without a current row nothing is
    // trimmed.
    while (current > _maxHistory) {
        _items.removeFirst();
        --current;
        trimmed = true;
    }
    if (trimmed)
        rowsChanged();
}

void ZVPlaylist::remove(QObject *)
{
    const QList<qsizetype> selection = _controller->selectionIndexes();
    if (selection.isEmpty())
        return;
    bool removedPlaying = false;
    // Goes from the last selected index to the first, so that a removal does not shift the indexes
    // still to come.
    for (auto it = selection.crbegin(); it != selection.crend(); ++it) {
        if (*it < 0 || *it >= _items.size())
            continue;
        removedPlaying = removedPlaying || _items.at(*it)->state() == ZVPlaylistItem::Playing;
        _items.removeAt(*it);
    }
    rowsChanged();
    updateState();
    if (!removedPlaying)
        return;
    // With the playing row gone there is no current index, and updateState() has just made every
    // row that is not Played Pending. The first of these takes over.
    for (const ZVPlaylistItemPtr &row : std::as_const(_items)) {
        if (row->state() == ZVPlaylistItem::Pending) {
            playItem(row);
            return;
        }
    }
}

void ZVPlaylist::removeAll(QObject *)
{
    // The player is not told to stop. _currentItem may stay set, but it is no longer found in the
    // list, so the next addTrack() starts its track at once.
    _items.clear();
    rowsChanged();
    updateState();
}

bool ZVPlaylist::moveItems(const QList<qsizetype> &indexes, qsizetype row)
{
    // The drop position counts rows as they are before the move, and _items.size() means after the
    // last one. This and the index check below come before any change, so a refused move leaves
    // the list as it was.
    if (indexes.isEmpty() || row < 0 || row > _items.size())
        return false;
    QList<qsizetype> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.first() < 0 || sorted.last() >= _items.size())
        return false;

    QList<ZVPlaylistItemPtr> moved;
    moved.reserve(sorted.size());
    for (qsizetype index : std::as_const(sorted))
        moved.append(_items.at(index));
    // The rows land before the first row from the drop on that stays where it is.
    ZVPlaylistItemPtr anchor;
    // Moving rows 1 and 3 of A B C D E to position 3 passes over D, which moves itself, and
    // settles on E. Removal leaves A C E, and inserting before E gives A C B D E. With no such row
    // the moved ones go to the end.
    for (qsizetype i = row; i < _items.size() && !anchor; ++i) {
        if (!std::binary_search(sorted.cbegin(), sorted.cend(), i))
            anchor = _items.at(i);
    }
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        _items.removeAt(*it);
    const qsizetype at = anchor ? _items.indexOf(anchor) : _items.size();
    for (qsizetype i = 0; i < moved.size(); ++i)
        _items.insert(at + i, moved.at(i));
    rowsChanged();
    updateState();
    return true;
}

qsizetype ZVPlaylist::indexOfCurrentItem() const
{
    // Compares the item pointers, not the tracks, so a track listed twice has only one current
    // row. A current item that was removed gives -1 as well.
    return _currentItem ? _items.indexOf(_currentItem) : -1;
}

void ZVPlaylist::rowsChanged()
{
    // Must run after every change of membership or order: remove() applies the controller's
    // selection indexes to _items, so both need the same rows in the same order.
    QVariantList rows;
    rows.reserve(_items.size());
    for (const ZVPlaylistItemPtr &item : std::as_const(_items))
        rows.append(zv::archivableVariant(item));
    _controller->setContent(rows);
}

// --- notice

void ZVPlaylist::notifyUser(const ZVTrackPtr &track)
{
    const auto &defaults = zv::UserDefaults::standard();
    if (!track || !_notifier || !defaults.boolForKey(kNotificationsKey))
        return;
    if (defaults.boolForKey(kNotificationsNotWhenActiveKey)
        && QGuiApplication::applicationState() == Qt::ApplicationActive)
        return;

    const QString mix = track->mixName();
    const QString title = mix.isEmpty() ? track->name() : tr("%1 - %2").arg(track->name(), mix);
    const QString artists
        = ZVPerformer::formatPerformers(track->performers(), QStringLiteral("Artist"));
    // The body is the notification service's markup: names from the store are escaped.
    const QString description
        = artists.isEmpty() ? QString() : tr("by %1").arg(artists.toHtmlEscaped());
    // The picture is the first one present of the track's large, the track's small, the release's
    // large and the release's small image.
    QImage icon = track->displayImage();
    if (icon.isNull())
        icon = track->smallDisplayImage();
    if (const ZVReleasePtr release = track->releaseInfo(); icon.isNull() && release) {
        icon = release->displayImage();
        if (icon.isNull())
            icon = release->smallDisplayImage();
    }
    _notice = _notifier->notify(title, description, {{QStringLiteral("Type"), kNoticeName}}, icon,
                                _notice);
}

// --- window

ZVPlaylistWindow *ZVPlaylist::window()
{
    if (!_window)
        _window = new ZVPlaylistWindow(*this);
    return _window;
}

void ZVPlaylist::showPlaylist()
{
    ZVPlaylistWindow *playlistWindow = window();
    // Centred only when it is hidden; a visible window stays where the user has put it and is just
    // brought to the front.
    if (!playlistWindow->isVisible()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = playlistWindow->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            playlistWindow->move(frame.topLeft());
        }
    }
    playlistWindow->show();
    playlistWindow->raise();
    playlistWindow->activateWindow();
}

void ZVPlaylist::showPlaylistNextToCursor()
{
    ZVPlaylistWindow *playlistWindow = window();
    playlistWindow->scrollSelectionToVisible();
    // At the pointer, kept on the screen.
    if (!playlistWindow->isVisible())
        zvMoveWindowNear(playlistWindow, QCursor::pos());
    playlistWindow->show();
    playlistWindow->raise();
    playlistWindow->activateWindow();
}

// --- file

QString ZVPlaylist::defaultFilePath()
{
    const QString folder = zv::applicationSupportFolderPath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(ZVPlaylistFilename);
}

void ZVPlaylist::scheduleSave()
{
    // A running timer is not restarted, so steady changes cannot keep putting the write off. The
    // rows are archived when it fires, so one write covers all changes made until then.
    if (!_filePath.isEmpty() && !_saveTimer.isActive())
        _saveTimer.start();
}

QByteArray ZVPlaylist::archivedData() const
{
    QVariantList rows;
    rows.reserve(_items.size());
    for (const ZVPlaylistItemPtr &item : std::as_const(_items))
        rows.append(zv::archivableVariant(item));
    zv::Error archiveError;
    const QByteArray data = zv::KeyedArchiver::archivedDataWithRootObject(
        QVariantMap{{kItemsKey, rows}}, zv::PropertyListFormat::Binary, &archiveError);
    // Empty data stands for failure; both save methods then write nothing and leave the file
    // alone.
    if (data.isEmpty())
        qCWarning(lcPlayer).noquote()
            << QStringLiteral("Playlist not archived: %1").arg(archiveError.localizedDescription());
    return data;
}

bool ZVPlaylist::save(zv::Error *error)
{
    // This write covers whatever the timer was waiting to save.
    _saveTimer.stop();
    if (_filePath.isEmpty())
        return false;
    const QByteArray data = archivedData();
    return !data.isEmpty() && ZVSaveFailures::saveFile(_filePath, data, tr("the playlist"), error);
}

void ZVPlaylist::saveInBackground()
{
    _saveTimer.stop();
    if (_filePath.isEmpty())
        return;
    // The rows are archived here, on the calling thread; only the finished bytes are handed on for
    // writing.
    if (const QByteArray data = archivedData(); !data.isEmpty())
        ZVSaveFailures::saveFileInBackground(_filePath, data, tr("the playlist"));
}

bool ZVPlaylist::load()
{
    if (_filePath.isEmpty())
        return false;
    QFile file(_filePath);
    if (!file.exists())
        return false;
    const zv::ArchiveLimits limits;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlayer).noquote()
            << QStringLiteral("Failed to read %1 - %2").arg(_filePath, file.errorString());
        return false;
    }
    // A row that cannot be read is left out rather than losing the whole list with it.
    QString problem;
    QVariantList rows;
    qsizetype skipped = 0;
    // Checked before reading, so an oversized file is not pulled into memory.
    if (file.size() > limits.maxBytes) {
        problem = QStringLiteral("the file is too large");
    } else {
        zv::KeyedUnarchiver coder(file.readAll(), limits);
        coder.setSkipsUnreadableArrayElements(true);
        const QVariant items
            = coder.decodeObjectForKey(QStringLiteral("root")).toMap().value(kItemsKey);
        // Only known after decoding. Either problem discards the whole file, unlike single bad
        // rows, which are merely counted.
        if (coder.error())
            problem = coder.error().localizedDescription();
        else if (items.metaType() != QMetaType::fromType<QVariantList>())
            problem = QStringLiteral("no list of items");
        else
            rows = items.toList();
        skipped = coder.skippedArrayElementCount();
    }
    file.close();
    QList<ZVPlaylistItemPtr> items;
    items.reserve(std::max(kInitialCapacity, rows.size()));
    for (const QVariant &row : std::as_const(rows)) {
        const auto item = zv::archivableCast<ZVPlaylistItem>(row);
        // A row without a track could not be played, so it counts as skipped. With ten stored
        // rows, one undecodable and one lacking its track, eight are loaded, skipped is 2, a copy
        // is kept aside and the result is still true.
        if (item && item->track())
            items.append(item);
        else
            ++skipped;
    }
    if (!problem.isEmpty() || skipped > 0) {
        // What is not read here would be gone with the next save: the file is kept aside.
        const QString aside = zv::keepUnreadableFileAside(_filePath);
        qCWarning(lcPlayer).noquote()
            << QStringLiteral("%1 %2 - %3; the file is kept as %4")
                   .arg(problem.isEmpty() ? QStringLiteral("Skipped rows of the playlist")
                                          : QStringLiteral("Ignoring unreadable playlist"),
                        _filePath,
                        problem.isEmpty() ? QStringLiteral("%1 rows unreadable").arg(skipped)
                                          : problem,
                        aside.isEmpty() ? QStringLiteral("nothing (the copy failed)") : aside);
    }
    // Up to here the list has not been touched, so a file that fails as a whole leaves the present
    // rows in place.
    if (!problem.isEmpty())
        return false;
    // Rows read back Playing (stored true) or Played; the last row is current, not played.
    // The first state update then marks every Playing row as played.
    _items = items;
    // With the last row current, playNextTrack() goes on to the first track added after loading.
    _currentItem = _items.isEmpty() ? nullptr : _items.constLast();
    rowsChanged();
    // Emitted directly, since updateState() would also start the timer and write back what was
    // just read.
    Q_EMIT rowsDidChange();
    return true;
}
