// The playlist against the real player on the sample store's previews (audio into fakesink):
// row states, trimming, navigation and removal; and "Playlist.data" read and written by
// Python's plistlib.
#include "ZVPlaylist.h"
#include "ZVPlayer.h"
#include "ZVPlayerHistory.h"
#include "ZVPlaylistDelegate.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "app/shell/ShellTestSupport.h"
#include "foundation/UserDefaults.h"
#include "media/GstMovie.h"
#include "support/FullDisk.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"
#include "ui/ArrayController.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QLabel>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using State = ZVPlaylistItem::State;
// Puts rows into a playlist on a real player, then plays, skips, removes, saves and reloads them,
// and checks the row states, the current index and what the delegate was told. Each test has its
// own scratch folder, so neither the playlist file nor the history exists at the start. Python
// stands on the other side of the file format: one script prints what save() wrote, the other
// makes archives for load(). Changes also start a delayed save of their own, so tests that need
// the file at once call save() themselves.
constexpr State kPlayed = ZVPlaylistItem::Played;
constexpr State kPlaying = ZVPlaylistItem::Playing;
constexpr State kPending = ZVPlaylistItem::Pending;
constexpr State kNotPlayed = ZVPlaylistItem::NotPlayed;
// Keeps the identifiers in step with the store's preview paths: track(1) is 1000001 and plays
// /previews/1000001.mp3.
constexpr qint64 kTrackBase = 1000000;

zv::test::SampleStore &store()
{
    return zv::test::SampleStore::shared();
}

// Every call makes a new object, so two tracks of the same number share an identifier but are not
// equal as pointers. Tests that compare tracks keep the pointer.
ZVTrackPtr track(qint64 number, const ZVReleasePtr &release = nullptr)
{
    auto t = std::make_shared<ZVTrack>();
    t->setIdentifier(kTrackBase + number);
    t->setName(QStringLiteral("Track %1").arg(number));
    t->setUrl(store().url(QStringLiteral("/previews/%1.mp3").arg(kTrackBase + number)).toString());
    t->setReleaseInfo(release);
    return t;
}

// Two calls with one identifier give two objects for the same release, which the release test uses
// on purpose.
ZVReleasePtr release(qint64 identifier)
{
    auto r = std::make_shared<ZVRelease>();
    r->setIdentifier(identifier);
    return r;
}

// Keeps the tracks in the order they were announced and counts how often the list ran out, so a
// test can also see that nothing was announced.
class Recorder : public ZVPlaylistDelegate
{
public:
    void playlistDidStart(ZVPlaylist *, const ZVTrackPtr &track) override { started.append(track); }
    void playlistDidFinish(ZVPlaylist *) override { ++finished; }
    QList<ZVTrackPtr> started;
    int finished = 0;
};

class PlaylistTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().isRunning());
        store().reset();
        zv::UserDefaults::standard().setDouble(0.8, ZVPlayer::kVolumeKey);
        // The delegate is set before a row is added, so the first start is recorded as well.
        playlist.setDelegate(&recorder);
    }

    QList<int> states() const
    {
        QList<int> result;
        for (const ZVPlaylistItemPtr &item : playlist.items())
            result.append(item->state());
        return result;
    }
    // Gives -1 when there is no current row, which is how the tests see that the list has run out.
    qsizetype currentIndex() const { return playlist.indexOfItem(playlist.currentItem()); }
    ZVPlaylistItemPtr row(qsizetype index) const { return playlist.items().at(index); }

    // Members are built in this order, and each needs the ones above it: the history and the file
    // path use the folder, the player takes the history's address, and the playlist takes the
    // player and the path.
    QString folder = zv::test::makeScratchFolder(QStringLiteral("playlist"));
    ZVPlayerHistory history{QDir(folder).filePath(ZVPlayerHistory::kFileName)};
    // The player opens its movies through this function, so the tests choose the kind of movie;
    // here it is the GStreamer one, and a failure comes back through the error.
    ZVPlayer player{[](const QUrl &url, zv::Error *error) -> std::unique_ptr<zv::Movie> {
                        return zv::GstMovie::open(url, error);
                    },
                    &history};
    QString filePath = QDir(folder).filePath(ZVPlaylistFilename);
    ZVPlaylist playlist{player, filePath};
    Recorder recorder;
};

TEST_F(PlaylistTest, StatesFollowTheCurrentRow)
{
    // The track b goes into two rows, so states worked out from the playing track alone, and not
    // from the current row, would mark both as Playing.
    const ZVTrackPtr a = track(1), b = track(2), c = track(3), e = track(5);
    for (const ZVTrackPtr &t : {a, b, c, b, e}) // the fourth row holds the second's track
        playlist.addTrack(t);
    ASSERT_EQ(player.currentTrack(), a) << "an empty list plays what is added";

    const struct
    {
        const char *step;
        std::function<void()> action;
        qsizetype current;
        QList<int> states;
    } steps[] = {
        {"added", [] {}, 0, {kPlaying, kPending, kPending, kPending, kPending}},
        // The second row shares the playing track but is not the current row.
        {"jump to the fourth row",
         [&] { playlist.playItem(row(3)); },
         3,
         {kPlayed, kNotPlayed, kNotPlayed, kPlaying, kPending}},
        {"previous",
         [&] { playlist.playPreviousTrack(); },
         2,
         {kPlayed, kNotPlayed, kPlaying, kPending, kPending}},
        {"next passes a row played once",
         [&] { playlist.playNextTrack(); },
         3,
         {kPlayed, kNotPlayed, kPlayed, kPlaying, kPending}},
        {"next to the last row",
         [&] { playlist.playNextTrack(); },
         4,
         {kPlayed, kNotPlayed, kPlayed, kPlayed, kPlaying}},
        // The list runs out: nothing plays, the skipped row waits again.
        {"next at the end",
         [&] { playlist.playNextTrack(); },
         -1,
         {kPlayed, kPending, kPlayed, kPlayed, kPlayed}},
    };
    // The steps build on each other and cannot be reordered. A row before the current one is
    // Played if it was played and Not Played if it was jumped over; a row after it is Pending,
    // even one already played, as the fourth row shows after "previous".
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.action();
        EXPECT_EQ(currentIndex(), step.current);
        EXPECT_EQ(states(), step.states);
    }
    EXPECT_EQ(recorder.finished, 1) << "continuous playback is asked for once";
    // One start for the first added row and one for each of the four steps that moved to a row;
    // running off the end starts nothing.
    EXPECT_EQ(recorder.started.size(), 5);
    EXPECT_EQ(player.currentTrack(), e) << "the player keeps the last track";

    // Previous without a current row, and on the first row, does nothing.
    playlist.playPreviousTrack();
    EXPECT_EQ(currentIndex(), -1);
    playlist.playItem(row(0));
    playlist.playPreviousTrack();
    EXPECT_EQ(currentIndex(), 0);
    // Only the playItem() call adds a start: "previous" on the first row does not even play that
    // row again.
    EXPECT_EQ(recorder.started.size(), 6);
}

TEST_F(PlaylistTest, AppendingTrimsTheRowsBeforeTheCurrentOneToTen)
{
    const struct
    {
        int before;
        int after;
    } cases[] = {{11, 10}, {10, 10}, {4, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        playlist.removeAll();
        // The loop runs to c.before inclusive, so one row more is added and the last has exactly
        // that many before it. Nothing is trimmed meanwhile, because the current row is still the
        // first.
        for (int i = 0; i <= c.before; ++i)
            playlist.addTrack(track(100 + i));
        playlist.playItem(playlist.items().last());
        ASSERT_EQ(currentIndex(), c.before);
        const ZVPlaylistItemPtr first = row(0);

        playlist.addTrack(track(200));
        EXPECT_EQ(currentIndex(), c.after);
        // The rows before the current one, the current one itself and the new one: with 11 before,
        // 13 rows become 12.
        EXPECT_EQ(playlist.items().size(), c.after + 2) << "rows after the current one stay";
        // The oldest row goes first. With 11 before, the old first row is dropped; with 10 or 4 it
        // stays.
        EXPECT_EQ(row(0) == first, c.before == c.after);
    }
    // A row appended and played follows the old current row: eleven precede it.
    playlist.removeAll();
    for (int i = 0; i < 11; ++i)
        playlist.addTrack(track(300 + i));
    playlist.playItem(playlist.items().last());
    for (int i = 0; i < 2; ++i) {
        // Trimming counts from the row that is current before the new one plays. The first call
        // finds 10 rows before it and drops none; the second finds 11 and drops one. Either way
        // the new row ends up at index 11.
        playlist.playTrack(track(400 + i));
        EXPECT_EQ(currentIndex(), 11) << i;
    }
}

TEST_F(PlaylistTest, NextReleasePlaysTheFirstRowOfAnotherRelease)
{
    const ZVReleasePtr one = release(1), two = release(2);
    for (const ZVTrackPtr &t : {track(1, one), track(2, one), track(3, two)})
        playlist.addTrack(t);
    // The second row belongs to the playing release, so it is passed over and becomes Not Played.
    playlist.playNextRelease();
    EXPECT_EQ(currentIndex(), 2);
    EXPECT_EQ(states(), (QList<int>{kPlayed, kNotPlayed, kPlaying}));

    // Over one release to the end: the list finishes.
    playlist.removeAll();
    // The two releases are different objects with the same identifier and must count as one;
    // comparing pointers would play the second row.
    for (const ZVTrackPtr &t : {track(4, one), track(5, release(1))})
        playlist.addTrack(t);
    // Emptying the list while a sample plays has not counted as finishing it, so the 1 below comes
    // from playNextRelease() alone.
    ASSERT_EQ(recorder.finished, 0);
    playlist.playNextRelease();
    EXPECT_EQ(currentIndex(), -1);
    EXPECT_EQ(recorder.finished, 1);
}

TEST_F(PlaylistTest, TracksThePlayerRefusesAreNeitherAnnouncedNorCurrent)
{
    const ZVTrackPtr playable = track(1);
    auto silent = track(2);
    // Without a URL there is nothing for the player to open. The row still joins the list, but
    // does not become current.
    silent->setUrl(QString());
    playlist.addTrack(silent);
    EXPECT_EQ(currentIndex(), -1);
    EXPECT_TRUE(recorder.started.isEmpty());
    // The list is no longer empty here, yet the new row starts, because the refused row before it
    // left nothing playing.
    playlist.addTrack(playable);
    EXPECT_EQ(player.currentTrack(), playable);

    // Played on purpose, the refused row hands over to the row after it.
    playlist.removeAll();
    playlist.addTrack(silent);
    playlist.addTrack(track(3));
    playlist.playItem(row(0));
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_EQ(recorder.started.last(), row(1)->track());
    // The refused row counts as passed over, not as played.
    EXPECT_EQ(states(), (QList<int>{kNotPlayed, kPlaying}));
}

TEST_F(PlaylistTest, RemovingThePlayingRowPlaysTheFirstPendingRow)
{
    for (int i = 1; i <= 4; ++i)
        playlist.addTrack(track(i));
    // The first two rows are then selected, the playing one among them, so the rows left are the
    // old third and fourth, both Pending.
    playlist.playItem(row(1));
    playlist.controller()->setSelectionIndexes({0, 1});
    playlist.remove();
    ASSERT_EQ(playlist.items().size(), 2);
    EXPECT_EQ(player.currentTrack(), row(0)->track()) << "the first Pending row";
    EXPECT_EQ(states(), (QList<int>{kPlaying, kPending}));

    // Removing a row that does not play changes nothing else.
    playlist.controller()->setSelectionIndexes({1});
    playlist.remove();
    EXPECT_EQ(states(), (QList<int>{kPlaying}));
}

TEST_F(PlaylistTest, RemovingAllRowsLetsTheSampleEnd)
{
    // Shortened previews let the test wait for a sample to end by itself.
    zv::test::SampleStoreSwitch shortPreviews;
    shortPreviews.path = QStringLiteral("/previews/*");
    shortPreviews.extra.insert(QStringLiteral("shortPreview"), true);
    ASSERT_TRUE(store().addSwitch(shortPreviews));
    playlist.addTrack(track(1));
    playlist.addTrack(track(2));
    // The sample must really be running before the rows go, or the check that it plays on would
    // prove nothing.
    ZV_WAIT_UNTIL(player.isPlaying() && player.duration() > 0);
    playlist.removeAll();
    EXPECT_TRUE(playlist.items().isEmpty());
    EXPECT_TRUE(player.isPlaying()) << "the sample plays on";
    ZV_WAIT_UNTIL_FOR(!player.isPlaying(), 20000);
    // The second track had been queued; it was removed with the rest, so the end of the sample
    // must not bring it up.
    EXPECT_EQ(player.currentTrack()->identifier(), kTrackBase + 1) << "nothing else started";
    EXPECT_EQ(playlist.currentItem(), nullptr);
    // The end of a sample with no rows left still asks for continuous playback, once.
    EXPECT_EQ(recorder.finished, 1);
}

// --- "Playlist.data"

// Our file, read by plistlib: the rows' "state" and their tracks' identifiers.
const char *const kReadScript = R"(
import json, plistlib, sys
archive = plistlib.load(open(sys.argv[1], 'rb'))
objects = archive['$objects']
def deref(value):
    return objects[value.data] if isinstance(value, plistlib.UID) else value
assert archive['$archiver'] == 'NSKeyedArchiver'
root = deref(archive['$top']['root'])
keys = [deref(k) for k in root['NS.keys']]
items = deref(root['NS.objects'][keys.index('items')])
rows = []
for entry in (deref(u) for u in items['NS.objects']):
    assert deref(entry['$class'])['$classname'] == 'ZVPlaylistItem'
    assert set(entry) == {'$class', 'state', 'track'}, sorted(entry)
    track = deref(entry['track'])
    assert deref(track['$class'])['$classname'] == 'ZVTrack'
    rows.append([entry['state'], deref(track['identifier'])])
print(json.dumps(rows))
)";

// A file written by plistlib: the rows given as JSON ([identifier, state], identifier 0
// for a row whose track is of a class nobody knows), or four rows stored true, false, false,
// true.
const char *const kWriteScript = R"(
import json, plistlib, sys
U = plistlib.UID
objects = ['$null',
           {'$classname': 'ZVPlaylistItem', '$classes': ['ZVPlaylistItem', 'NSObject']},
           {'$classname': 'ZVTrack', '$classes': ['ZVTrack', 'ZVItem', 'ZVObject', 'NSObject']},
           {'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']},
           {'$classname': 'NSDictionary', '$classes': ['NSDictionary', 'NSObject']},
           'items',
           {'$classname': 'Unheard', '$classes': ['Unheard', 'NSObject']}]
rows = []
given = json.loads(sys.argv[2]) if len(sys.argv) > 2 else [[11, True], [12, False], [13, False], [14, True]]
for identifier, state in given:
    if identifier:
        objects.append({'$class': U(2), 'identifier': identifier, 'name': 'T%d' % identifier})
    else:
        objects.append({'$class': U(6)})
    track = U(len(objects) - 1)
    objects.append({'$class': U(1), 'state': state, 'track': track})
    rows.append(U(len(objects) - 1))
objects.append({'$class': U(3), 'NS.objects': rows})
objects.append({'$class': U(4), 'NS.keys': [U(5)], 'NS.objects': [U(len(objects) - 1)]})
archive = {'$archiver': 'NSKeyedArchiver', '$version': 100000,
           '$top': {'root': U(len(objects) - 1)}, '$objects': objects}
plistlib.dump(archive, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)
)";

TEST_F(PlaylistTest, TheFileKeepsRowsAndWhereTheQueueStood)
{
    for (int i = 1; i <= 4; ++i)
        playlist.addTrack(track(i));
    playlist.playItem(row(2)); // Played, Not Played, Playing, Pending
    ASSERT_TRUE(playlist.save());

    QByteArray out, err;
    // The script's own assertions on the class names and the keys of a row end it with a non-zero
    // code, so a result of 0 already vouches for the form of the archive.
    ASSERT_EQ(zv::test::runProcess(zv::test::systemPython(),
                                   {QStringLiteral("-c"), QString::fromUtf8(kReadScript), filePath},
                                   &out, &err),
              0)
        << err.constData();
    const QJsonArray rows = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(rows.size(), 4) << out.constData();
    // The stored flag says whether a row still waits: Played and Playing are written as false, Not
    // Played and Pending as true. Which of the two a row was is lost.
    const bool stored[] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows.at(i).toArray().at(0).toBool(), stored[i]) << i;
        EXPECT_EQ(rows.at(i).toArray().at(1).toInteger(), kTrackBase + i + 1) << i;
    }

    // Read back: rows stored true are Playing until the first state update makes every row
    // Played; the last row is the current one, and nothing plays.
    ZVPlaylist restored(player, filePath);
    ASSERT_TRUE(restored.load());
    ASSERT_EQ(restored.items().size(), 4);
    EXPECT_EQ(restored.indexOfItem(restored.currentItem()), 3);
    // The fixture's states() reads the fixture's own list, so the restored one needs its own.
    const auto restoredStates = [&restored] {
        QList<int> result;
        for (const ZVPlaylistItemPtr &item : restored.items())
            result.append(item->state());
        return result;
    };
    EXPECT_EQ(restoredStates(), (QList<int>{kPlayed, kPlaying, kPlayed, kPlaying}));
    // The last row is current but the player holds another list's track, so no row may be left as
    // Playing.
    restored.updateState();
    EXPECT_EQ(restoredStates(), (QList<int>{kPlayed, kPlayed, kPlayed, kPlayed}));
    EXPECT_EQ(restored.items().at(3)->track()->url(), row(3)->track()->url());
    EXPECT_EQ(player.currentTrack(), row(2)->track()) << "loading plays nothing";
}

TEST_F(PlaylistTest, AFileWrittenByPlistlibLoadsAndBadFilesLeaveTheListAlone)
{
    QByteArray err;
    // With no third argument the script writes its built-in rows: 11 to 14, flagged true, false,
    // false, true.
    ASSERT_EQ(zv::test::runProcess(
                  zv::test::systemPython(),
                  {QStringLiteral("-c"), QString::fromUtf8(kWriteScript), filePath}, nullptr, &err),
              0)
        << err.constData();
    ASSERT_TRUE(playlist.load());
    QList<qint64> identifiers;
    for (const ZVPlaylistItemPtr &item : playlist.items())
        identifiers.append(item->track()->identifier());
    EXPECT_EQ(identifiers, (QList<qint64>{11, 12, 13, 14}));
    EXPECT_EQ(currentIndex(), 3) << "the last row";
    // Read as in the round trip above: a true flag shows as Playing until the first update, a
    // false one as Played.
    EXPECT_EQ(states(), (QList<int>{kPlaying, kPlayed, kPlayed, kPlaying}));
    // A file that loads whole is not set aside.
    EXPECT_FALSE(QFile::exists(filePath + QStringLiteral(".corrupt")));

    // Not an archive, or none: the rows stay as they are, and the file is kept aside, so
    // that the next save does not take its bytes.
    for (const QByteArray &content : {QByteArray("not a plist"), QByteArray()}) {
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_FALSE(playlist.load());
        EXPECT_EQ(playlist.items().size(), 4);
        QFile aside(filePath + QStringLiteral(".corrupt"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // On the second pass the copy from the first is already there; it must give way to the
        // newer content, here no bytes at all.
        EXPECT_EQ(aside.readAll(), content);
    }
    QFile::remove(filePath);
    // A missing file is reported as a failure too, and again the rows in memory stay.
    EXPECT_FALSE(playlist.load());
    EXPECT_EQ(playlist.items().size(), 4);
}

// A row that cannot be read is left out, not the list (which is kept aside whole); a list
// longer than the history kept before the current row is trimmed at the next append.
TEST_F(PlaylistTest, ABadRowIsLeftOutAndALongListIsTrimmedAtTheNextAppend)
{
    QJsonArray given;
    // The seventh row gets identifier 0, for which the script writes a track of an unknown class;
    // the others run from 101 to 130.
    for (int i = 1; i <= 30; ++i)
        given.append(QJsonArray{i == 7 ? 0 : 100 + i, true});
    QByteArray err;
    ASSERT_EQ(zv::test::runProcess(zv::test::systemPython(),
                                   {QStringLiteral("-c"), QString::fromUtf8(kWriteScript), filePath,
                                    QString::fromUtf8(QJsonDocument(given).toJson())},
                                   nullptr, &err),
              0)
        << err.constData();
    QFile original(filePath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The bytes are taken before load(), to compare with the copy it sets aside.
    const QByteArray bytes = original.readAll();
    ASSERT_TRUE(playlist.load());
    ASSERT_EQ(playlist.items().size(), 29);
    // Index 6 would have been 107, the row left out; the rows after it close the gap.
    EXPECT_EQ(row(6)->track()->identifier(), 108);
    QFile aside(filePath + QStringLiteral(".corrupt"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The load succeeds and still keeps the whole file aside, so the row that could not be read is
    // not lost at the next save.
    EXPECT_EQ(aside.readAll(), bytes);

    playlist.addTrack(track(1));
    // Ten rows before the old current row (the last one read), then the new row, queued.
    ASSERT_EQ(playlist.items().size(), 12);
    // The current row was at index 28, so 18 rows are dropped to leave ten before it. From index 6
    // on the identifier is the index plus 102, so the new first row is 18 + 102 = 120.
    EXPECT_EQ(row(0)->track()->identifier(), 120);
    EXPECT_EQ(currentIndex(), 10);
    EXPECT_EQ(row(11)->state(), kPending);
}

TEST_F(PlaylistTest, ChangesAreWrittenAFewSecondsLater)
{
    ASSERT_FALSE(QFile::exists(filePath));
    playlist.addTrack(track(1));
    EXPECT_FALSE(QFile::exists(filePath)) << "not at once";
    // Waiting lets the delayed save happen; the extra five seconds are slack for a slow machine.
    // Nothing here calls save(), so the file can only come from the change itself.
    ZV_WAIT_UNTIL_FOR(QFile::exists(filePath), ZVPlaylist::kSaveDelayMilliseconds + 5000);
    ZVPlaylist restored(player, filePath);
    ASSERT_TRUE(restored.load());
    EXPECT_EQ(restored.items().size(), 1);
}

// On a full disk the playlist and the play history keep what their files held: a save of their
// own shows the system's reason in the bottom bar, a save at quit hands it to the caller.
TEST_F(PlaylistTest, AFullDiskKeepsThePlaylistAndTheHistoryAndSaysWhy)
{
    TestAppController app;
    zv::test::FullDisk disk;
    ZVPlayerHistory fullHistory(disk.filePath(ZVPlayerHistory::kFileName));
    ZVPlaylist full(player, disk.filePath(ZVPlaylistFilename));
    for (int i = 1; i <= 3; ++i)
        full.addTrack(track(i));
    fullHistory.addTrackToHistory(track(1));
    // Both files need good content before the disk fills up, or there would be nothing for a
    // failed save to destroy.
    ASSERT_TRUE(full.save());
    ASSERT_TRUE(fullHistory.save());
    QFile playlistFile(full.filePath());
    QFile historyFile(disk.filePath(ZVPlayerHistory::kFileName));
    ASSERT_TRUE(playlistFile.open(QIODevice::ReadOnly) && historyFile.open(QIODevice::ReadOnly));
    const QByteArray playlistBytes = playlistFile.readAll();
    const QByteArray historyBytes = historyFile.readAll();
    playlistFile.close();
    historyFile.close();
    ASSERT_FALSE(playlistBytes.isEmpty());
    disk.fill();

    // Taken from the system at run time, so the check does not depend on how the platform words
    // it.
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    full.addTrack(track(4));
    fullHistory.addTrackToHistory(track(4));
    zv::Error error;
    EXPECT_FALSE(full.save(&error));
    EXPECT_TRUE(error.localizedDescription().contains(reason))
        << error.localizedDescription().toStdString();
    // Cleared so that the next check cannot pass on the message left by the playlist's save.
    error = {};
    EXPECT_FALSE(fullHistory.save(&error));
    EXPECT_TRUE(error.localizedDescription().contains(reason));

    // The saves a change starts, without a caller: the bottom bar (whichever comes first).
    full.addTrack(track(5));
    // Both lists have changed since the disk filled up and each saves later on its own, so either
    // message may be the first to appear.
    ZV_WAIT_UNTIL_FOR(!app.label.text().isEmpty(), ZVPlaylist::kSaveDelayMilliseconds + 5000);
    // Both sides are put in lower case, so the check does not depend on the label's capitals.
    const QString shown = app.label.text().toLower();
    EXPECT_TRUE(
        shown == QStringLiteral("error: could not save the playlist: %1").arg(reason.toLower())
        || shown
               == QStringLiteral("error: could not save the play history: %1")
                      .arg(reason.toLower()))
        << shown.toStdString();

    for (QFile *file : {&playlistFile, &historyFile}) {
        ASSERT_TRUE(file->open(QIODevice::ReadOnly));
        // Identical bytes show that a failed save neither truncates nor partly overwrites the old
        // file.
        EXPECT_EQ(file->readAll(), file == &playlistFile ? playlistBytes : historyBytes)
            << file->fileName().toStdString();
        file->close();
    }
    ZVPlaylist restored(player, full.filePath());
    ASSERT_TRUE(restored.load());
    // Only the three rows saved before the disk was full: the fourth and fifth were in memory
    // only.
    EXPECT_EQ(restored.items().size(), 3);
}

} // namespace
