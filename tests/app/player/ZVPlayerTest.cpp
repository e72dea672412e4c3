/*
 * Tests the player's state machine without real media. The player opens its movies through a
 * factory passed to it, and here that factory returns a fake that changes state when a test says
 * so. The fixture records the URLs asked for, the movies made and the notifications posted. A test
 * calls the player, makes the current fake report a load state or its end, and checks the movie,
 * the player and the posted names in order. The last test also follows a play into the history
 * file.
 */
#include "ZVPlayer.h"
#include "ZVChart.h"
#include "ZVPlayerHistory.h"
#include "ZVPlayerNotifications.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A movie that does what it is told at once and reports what the test makes it report.
class FakeMovie : public zv::Movie
{
public:
    long state = LoadStateLoading;
    double time = 0;
    double length = 5;
    float level = 1;
    bool playing = false;
    int plays = 0;

    long loadState() const override { return state; }
    void play() override
    {
        playing = true;
        ++plays;
    }
    void stop() override { playing = false; }
    double currentTime() const override { return time; }
    double duration() const override { return length; }
    void setCurrentTime(double seconds) override { time = seconds; }
    float volume() const override { return level; }
    void setVolume(float volume) override { level = volume; }

    // The state is set before the signal, so a receiver that asks loadState() sees the new value.
    void load(long newState)
    {
        state = newState;
        Q_EMIT loadStateChanged(newState);
    }
    // Puts the clock at the end and stops before signalling, as a finished sample would stand. The
    // refusal to resume at the end relies on this position.
    void end()
    {
        time = length;
        playing = false;
        Q_EMIT didEnd();
    }
};

// The URL is handed to the fake factory and not opened, so it just has to be non-empty. An empty
// string makes a track without a sample.
ZVTrackPtr track(qint64 identifier, const QString &url = QStringLiteral("http://127.0.0.1/p.mp3"))
{
    auto t = std::make_shared<ZVTrack>();
    t->setIdentifier(identifier);
    t->setUrl(url);
    return t;
}

class FakeMoviePlayerTest : public testing::Test
{
protected:
    // The factory uses members declared after the player, such as movies and failOpen. That works
    // because it is not called before a test plays a track, when the whole fixture has been built.
    FakeMoviePlayerTest()
        : history(QDir(zv::test::makeScratchFolder(QStringLiteral("player")))
                      .filePath(ZVPlayerHistory::kFileName))
        , player(
              [this](const QUrl &url, zv::Error *error) -> std::unique_ptr<zv::Movie> {
                  // Recorded before the failure check, so the list counts failed opens as well as
                  // successful ones.
                  urls.append(url);
                  if (failOpen) {
                      *error = zv::Error::withDescription(QStringLiteral("test"), 7,
                                                          QStringLiteral("cannot open"));
                      return nullptr;
                  }
                  auto movie = std::make_unique<FakeMovie>();
                  movie->length = nextLength;
                  // Noted before ownership goes to the player. The QPointer turns null once the
                  // player has destroyed the movie.
                  movies.append(movie.get());
                  return movie;
              },
              &history)
    {
        for (const zv::NotificationName name :
             {playbackDidStartNotification, playbackDidStopNotification,
              playbackDidFinishNotification}) {
            // Subscribes to this player as the sender, so notifications from another player do not
            // end up in the list.
            tokens.append(zv::NotificationCenter::defaultCenter().addObserver(
                name, &player, [this](const zv::Notification &n) { posted.append(n.name); }));
        }
    }
    ~FakeMoviePlayerTest() override
    {
        // The observers capture the fixture and the notification centre outlives it, so they have
        // to go before the fixture does.
        for (auto token : tokens)
            zv::NotificationCenter::defaultCenter().removeObserver(token);
    }

    // The most recently opened movie, or null if none was opened or that one has been destroyed.
    FakeMovie *movie() const { return movies.isEmpty() ? nullptr : movies.last().data(); }

    ZVPlayerHistory history;
    ZVPlayer player;
    QList<QPointer<FakeMovie>> movies;
    QList<QUrl> urls;
    QStringList posted;
    QList<zv::ObserverToken> tokens;
    bool failOpen = false;
    double nextLength = 5;
};

const QString &start = playbackDidStartNotification;
const QString &stopped = playbackDidStopNotification;
const QString &finish = playbackDidFinishNotification;

TEST_F(FakeMoviePlayerTest, LoadStatesStartTheSampleOneSecondIn)
{
    // At 0 s both starting states jump to 1.0 and play. At 3 s playthrough plays on from there,
    // while complete does nothing. A time of 0.5 s, past 0 but before the start point, is left
    // alone. A 0.5 s sample is shorter than the jump, so it plays from 0. Playable and loaded are
    // too early to start.
    const struct
    {
        const char *name;
        double length;
        double timeBefore;
        long state;
        double timeAfter;
        bool plays;
    } cases[] = {
        {"playthrough at 0 s", 5, 0.0, zv::Movie::LoadStatePlaythroughOK, 1.0, true},
        {"playthrough at 3 s", 5, 3.0, zv::Movie::LoadStatePlaythroughOK, 3.0, true},
        {"playthrough at 0.5 s", 5, 0.5, zv::Movie::LoadStatePlaythroughOK, 0.5, false},
        {"complete at 0 s", 5, 0.0, zv::Movie::LoadStateComplete, 1.0, true},
        {"complete at 3 s", 5, 3.0, zv::Movie::LoadStateComplete, 3.0, false},
        {"playthrough of a 0.5 s sample", 0.5, 0.0, zv::Movie::LoadStatePlaythroughOK, 0.0, true},
        {"complete 0.5 s sample", 0.5, 0.0, zv::Movie::LoadStateComplete, 0.0, true},
        {"playable", 5, 0.0, zv::Movie::LoadStatePlayable, 0.0, false},
        {"loaded", 5, 0.0, zv::Movie::LoadStateLoaded, 0.0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before playTrack, because the factory copies it into the movie as it
        // opens.
        nextLength = c.length;
        ASSERT_TRUE(player.playTrack(track(1)));
        FakeMovie *m = movie();
        EXPECT_FALSE(m->playing) << "nothing plays before the load state says so";
        m->time = c.timeBefore;
        m->load(c.state);
        EXPECT_DOUBLE_EQ(m->time, c.timeAfter);
        EXPECT_EQ(m->playing, c.plays);
        // True in all rows, even where the movie itself stands still: the player counts as playing
        // from the moment playTrack succeeds.
        EXPECT_TRUE(player.isPlaying());
    }
}

TEST_F(FakeMoviePlayerTest, ALoadErrorEndsPlayingWithOneFinish)
{
    ASSERT_TRUE(player.playTrack(track(1)));
    // Drops the start notification, so the list shows just what follows the error.
    posted.clear();
    movie()->load(zv::Movie::LoadStateError);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(posted, QStringList{finish});
    movie()->end(); // no longer observed
    movie()->load(zv::Movie::LoadStatePlaythroughOK);
    EXPECT_EQ(posted, QStringList{finish});
    EXPECT_FALSE(movie()->playing);
    // The track that failed stays the current one, although nothing plays.
    EXPECT_EQ(player.currentTrack()->identifier(), 1);
}

TEST_F(FakeMoviePlayerTest, ANewTrackStopsTheOldOneFirstAndItsLateEventsAreIgnored)
{
    ASSERT_TRUE(player.playTrack(track(1)));
    QPointer<FakeMovie> first = movie();
    first->load(zv::Movie::LoadStatePlaythroughOK);
    ASSERT_TRUE(first->playing);
    EXPECT_EQ(posted, QStringList{start});

    ASSERT_TRUE(player.playTrack(track(2)));
    // Order matters to observers: the stop for the old track comes before the start of the new
    // one.
    EXPECT_EQ(posted, (QStringList{start, stopped, start}));
    // The old movie is still alive right after the change and is destroyed later from the event
    // loop. In between it can still send signals, which the test uses for its late reports.
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->playing);
    EXPECT_EQ(player.currentTrack()->identifier(), 2);

    // The replaced movie's late reports reach nobody.
    first->end();
    first->load(zv::Movie::LoadStateError);
    EXPECT_EQ(posted.size(), 3);
    EXPECT_TRUE(player.isPlaying());
    zv::test::spinEventLoop(std::chrono::milliseconds(10));
    EXPECT_FALSE(first) << "the replaced movie is destroyed";

    movie()->load(zv::Movie::LoadStatePlaythroughOK);
    movie()->end();
    EXPECT_EQ(posted.last(), finish);
    EXPECT_FALSE(player.isPlaying());
}

// Tells apart two failures: a track that is refused at once, and one whose movie cannot be opened.
TEST_F(FakeMoviePlayerTest, TracksWithoutASampleOrThatCannotOpenKeepTheCurrentTrack)
{
    ASSERT_TRUE(player.playTrack(track(1)));
    movie()->load(zv::Movie::LoadStatePlaythroughOK);
    posted.clear();

    // No URL: nothing at all happens, the sample plays on.
    EXPECT_FALSE(player.playTrack(track(2, QString())));
    EXPECT_FALSE(player.playTrack(nullptr));
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(movie()->playing);
    // Still the one URL from the first track, so the refused tracks did not reach the factory.
    EXPECT_EQ(urls.size(), 1);

    // A failed open: the old sample was paused, no start, no movie left to resume.
    failOpen = true;
    EXPECT_FALSE(player.playTrack(track(3)));
    // The old sample is stopped before the new one is opened, so a failed open leaves a stop with
    // no start after it.
    EXPECT_EQ(posted, QStringList{stopped});
    EXPECT_FALSE(player.isPlaying());
    // The first track is still current, but its movie is gone. That is why resuming fails and time
    // and duration are 0.
    EXPECT_EQ(player.currentTrack()->identifier(), 1);
    EXPECT_FALSE(player.resume());
    EXPECT_EQ(player.currentTime(), 0.0);
    EXPECT_EQ(player.duration(), 0.0);
}

TEST_F(FakeMoviePlayerTest, PauseWhileLoadingThenResumePlaysFromWhereItStands)
{
    ASSERT_TRUE(player.playTrack(track(1)));
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    // Resuming plays the movie directly, without waiting for a load state. The jump to 1.0 belongs
    // to the load states, so the time stays at 0.
    ASSERT_TRUE(player.resume());
    EXPECT_TRUE(movie()->playing);
    EXPECT_EQ(movie()->time, 0.0);
    // Load states are no longer heard after a pause.
    movie()->load(zv::Movie::LoadStatePlaythroughOK);
    EXPECT_EQ(movie()->time, 0.0);
    EXPECT_EQ(posted, (QStringList{start, stopped, start}));
    // The end is still heard after a pause and resume, unlike the load states.
    movie()->end();
    EXPECT_EQ(posted.last(), finish);
}

TEST_F(FakeMoviePlayerTest, ResumeAtTheEndAnswersNoAndStopWithoutMovieIsSilent)
{
    player.stop();
    EXPECT_FALSE(player.resume());
    EXPECT_TRUE(posted.isEmpty());

    ASSERT_TRUE(player.playTrack(track(1)));
    movie()->load(zv::Movie::LoadStatePlaythroughOK);
    movie()->end();
    posted.clear();
    // The end left the clock at the full length, so there is nothing more to play. The player
    // answers false and posts nothing.
    EXPECT_FALSE(player.resume());
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(FakeMoviePlayerTest, ScansStayWithinTheSample)
{
    player.scanForward(5);
    player.scanBackward(5); // no movie: nothing
    ASSERT_TRUE(player.playTrack(track(1)));
    // With a length of 5, going forward from 4.0 by 2 would give 6 and is held at 4.9, just short
    // of the end. From 4.9 by 0.1 the target is exactly 5.0, which is not past the end and is
    // kept. Backward scans stop at the start point: 1.5 - 2 and 0.2 - 5 both give 1.0, the second
    // being a move forward.
    const struct
    {
        double from;
        bool forward;
        double amount;
        double to;
    } cases[] = {
        {1.0, true, 2, 3.0},  {4.0, true, 2, 4.9},  {3.5, false, 2, 1.5},
        {1.5, false, 2, 1.0}, {0.2, false, 5, 1.0}, {4.9, true, 0.1, 5.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.forward ? " +" : " -") << c.amount);
        movie()->time = c.from;
        c.forward ? player.scanForward(c.amount) : player.scanBackward(c.amount);
        EXPECT_NEAR(movie()->time, c.to, 1e-9);
    }
    movie()->length = 0; // duration unknown: no scan
    movie()->time = 2;
    player.scanForward(1);
    player.scanBackward(1);
    EXPECT_EQ(movie()->time, 2);
}

TEST_F(FakeMoviePlayerTest, VolumeIsTheDefaultAndANewSampleOpensAtIt)
{
    // No movie is open yet, so the value goes to the stored default, where the next sample picks
    // it up.
    player.setVolume(0.3f);
    EXPECT_FLOAT_EQ(player.volume(), 0.3f);
    // The float is stored as a double, so it is compared with 0.3f and not with 0.3.
    EXPECT_DOUBLE_EQ(zv::UserDefaults::standard().doubleForKey(ZVPlayer::kVolumeKey), 0.3f);
    ASSERT_TRUE(player.playTrack(track(1)));
    EXPECT_FLOAT_EQ(movie()->level, 0.3f);
    player.setVolume(0.6f);
    EXPECT_FLOAT_EQ(movie()->level, 0.6f);
    // Anything above full volume is held at 1.0.
    player.setVolume(7);
    EXPECT_FLOAT_EQ(player.volume(), 1.0f);

    // A stored value that is no number takes the factory value, not silence.
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    // Kept so that the end of the test can restore it, as the defaults are shared by the whole
    // process.
    const QVariant factory = defaults.registeredDefaults().value(ZVPlayer::kVolumeKey);
    defaults.registerDefaults({{ZVPlayer::kVolumeKey, 0.8}});
    // Four kinds of unusable value: a word, a list, raw bytes and a double that is not a number.
    // All must give the registered 0.8.
    const QVariant stored[] = {QStringLiteral("loud"), QVariantList{0.5}, QByteArray("\x01", 1),
                               std::numeric_limits<double>::quiet_NaN()};
    for (const QVariant &value : stored) {
        SCOPED_TRACE(value.typeName());
        defaults.setObject(value, ZVPlayer::kVolumeKey);
        EXPECT_FLOAT_EQ(player.volume(), 0.8f);
    }
    // Text that does hold a number counts, even with spaces around it.
    defaults.setObject(QStringLiteral(" 0.25 "), ZVPlayer::kVolumeKey);
    EXPECT_FLOAT_EQ(player.volume(), 0.25f);
    ASSERT_TRUE(player.playTrack(track(2)));
    EXPECT_FLOAT_EQ(movie()->level, 0.25f);
    // Removes the stored value first, so that the registered one applies again for later tests.
    defaults.removeObjectForKey(ZVPlayer::kVolumeKey);
    if (factory.isValid())
        defaults.registerDefaults({{ZVPlayer::kVolumeKey, factory}});
}

TEST_F(FakeMoviePlayerTest, APlayMarksTheTrackItsReleaseAndItsChart)
{
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(300001);
    auto chart = std::make_shared<ZVChart>();
    chart->setIdentifier(500001);
    auto played = track(1000001);
    played->setReleaseInfo(release);
    played->setChart(chart);
    // One play records three identifiers, each under its own class.
    ASSERT_TRUE(player.playTrack(played));
    EXPECT_TRUE(history.hasItemBeenPlayed(played));
    EXPECT_TRUE(history.hasItemBeenPlayed(release));
    EXPECT_TRUE(history.hasItemBeenPlayed(chart));

    // This track has no release or chart, so those two classes keep their single entry. Playing
    // the first track again moves it behind this one.
    ASSERT_TRUE(player.playTrack(track(1000002)));
    ASSERT_TRUE(player.playTrack(played)); // again: now the newest track

    // Written a few seconds later without a save call, so a crash keeps the plays.
    ASSERT_TRUE(zv::test::waitUntil([&] { return QFile::exists(history.filePath()); },
                                    std::chrono::seconds(10)));
    // A second history object reads the file, so the answer does not come from the player's own
    // history in memory.
    ZVPlayerHistory reread(history.filePath());
    EXPECT_TRUE(reread.hasItemBeenPlayed(chart));

    // Python's plistlib reads the keyed archive: a dictionary of class names to ordered
    // dictionaries, each an "array" of identifiers in play order and a "dictionary" of the
    // same identifiers to null.
    const QByteArray script = R"(
import plistlib, sys, json
with open(sys.argv[1], 'rb') as f:
    archive = plistlib.load(f)
assert archive['$archiver'] == 'NSKeyedArchiver', archive['$archiver']
objects = archive['$objects']
def get(ref):
    return objects[ref.data] if isinstance(ref, plistlib.UID) else ref
root = get(archive['$top']['root'])
result = {}
for key, value in zip(root['NS.keys'], root['NS.objects']):
    history = get(value)
    order = [get(x) for x in get(history['array'])['NS.objects']]
    members = get(history['dictionary'])
    assert sorted(get(x) for x in members['NS.keys']) == sorted(order)
    assert all(get(get(x)['$class'])['$classname'] == 'NSNull' for x in members['NS.objects'])
    result[get(key)] = order
print(json.dumps(result, sort_keys=True))
)";
    QByteArray out, err;
    ASSERT_EQ(
        zv::test::runProcess(zv::test::systemPython(),
                             {QStringLiteral("-c"), QString::fromUtf8(script), history.filePath()},
                             &out, &err),
        0)
        << err.toStdString();
    // Sorting the keys fixes the order of the classes, while the lists keep play order: 1000001
    // was played first and again last, so it follows 1000002.
    EXPECT_EQ(out.trimmed().toStdString(),
              R"({"ZVChart": [500001], "ZVRelease": [300001], "ZVTrack": [1000002, 1000001]})");
}

} // namespace
