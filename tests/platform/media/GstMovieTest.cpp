/*
 * Plays samples from the shared sample store through a real GStreamer pipeline and checks what a
 * movie reports about loading, time, end and failure. A test opens a movie and, in most cases,
 * attaches a Witness before the event loop turns again, so that no queued signal is missed. It
 * then drives the movie with setCurrentTime, play and stop and waits for the Witness or the
 * movie's own clock to show the result. Signals are counted on the test's thread, while the first
 * rendered time stamp comes from the pipeline's streaming thread. The fixture resets the sample
 * store before each test, so switches and recorded requests start afresh.
 */
#include "media/GstMovie.h"

#include "foundation/ErrorDomains.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include <gst/gst.h>

#include <atomic>
#include <optional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using zv::GstMovie;
using zv::Movie;

namespace {

constexpr qint64 kTrack = 1000001;

QUrl previewUrl(qint64 track = kTrack)
{
    return zv::test::SampleStore::shared().url(QStringLiteral("/previews/%1.mp3").arg(track));
}

// Everything a movie reports, and the time stamp of the first buffer the sink rendered.
struct Witness
{
    // Kept in order of arrival and with repeats, so a test can compare the whole list and notice a
    // second report.
    QList<long> states;
    int ends = 0;
    // Atomic because the sink calls handoff on a streaming thread while the test polls from its
    // own. -1 means that no buffer with a time stamp has been rendered yet.
    std::atomic<double> firstPlayed{-1.0};

    explicit Witness(GstMovie &movie)
    {
        QObject::connect(&movie, &Movie::loadStateChanged, [this](long s) { states.append(s); });
        QObject::connect(&movie, &Movie::didEnd, [this] { ++ends; });
        GstElement *sink = findFakeSink(movie.pipeline());
        // Without a fakesink, as in the case that sets a pulsesink, states and ends are still
        // recorded and firstPlayed stays at -1.
        if (!sink)
            return;
        // A fakesink emits handoff only when this property is on, and it is off by default.
        // Buffers that are merely prerolled go to another signal, so the one waiting at 0 before a
        // seek does not count as played.
        g_object_set(sink, "signal-handoffs", TRUE, nullptr);
        g_signal_connect(sink, "handoff", G_CALLBACK(&Witness::handoff), this);
        // Drops the reference findFakeSink handed over. The pipeline holds its own, so the element
        // and the connected handler stay.
        gst_object_unref(sink);
    }

    bool loaded() const { return states.contains(Movie::LoadStatePlaythroughOK); }
    bool failed() const { return states.contains(Movie::LoadStateError); }

    // The exchange succeeds only while firstPlayed is still -1. A first buffer at 1020000000 ns
    // stores 1.02; the next one finds 1.02 instead of -1 and changes nothing.
    static void handoff(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
    {
        auto *self = static_cast<Witness *>(data);
        double expected = -1.0;
        if (GST_BUFFER_PTS_IS_VALID(buffer))
            self->firstPlayed.compare_exchange_strong(expected,
                                                      double(GST_BUFFER_PTS(buffer)) / GST_SECOND);
    }

    // Searches the bin set as the audio sink, nested bins included, and returns a new reference
    // that the caller must release, or null when there is no fakesink.
    static GstElement *findFakeSink(GstElement *pipeline)
    {
        GstElement *audioSink = nullptr;
        g_object_get(pipeline, "audio-sink", &audioSink, nullptr);
        if (!audioSink)
            return nullptr;
        GstElement *found = nullptr;
        GstIterator *it = gst_bin_iterate_recurse(GST_BIN(audioSink));
        GValue item = G_VALUE_INIT;
        // found is tested first, so no further item is fetched after a match. Any result other
        // than OK, the normal end included, also stops the loop.
        while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory *factory = gst_element_get_factory(element);
            // The factory name tells the kind of element, whereas an element's own name can be
            // anything. An element that no factory made has none, hence the null check.
            if (factory && g_str_equal(GST_OBJECT_NAME(factory), "fakesink"))
                found = GST_ELEMENT(gst_object_ref(element));
            // Drops the value's reference to the element before the next round, which is why a
            // match takes a reference of its own.
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        gst_object_unref(audioSink);
        return found;
    }
};

class GstMovieTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.isRunning());
        store.reset();
        // With sync=true the sink waits for the clock, so playback takes real time. Without it a
        // sample would rush to its end and the pause test could not stop it midway.
        ASSERT_EQ(qgetenv("ZV_AUDIO_SINK"), QByteArray("fakesink sync=true"));
    }

    // A failed open is recorded here but does not end the test, so callers have to assert the
    // result before using it.
    std::unique_ptr<GstMovie> open(const QUrl &url = previewUrl())
    {
        zv::Error error;
        auto movie = GstMovie::open(url, &error);
        EXPECT_TRUE(movie) << error.localizedDescription().toStdString();
        return movie;
    }

    zv::test::SampleStore &store = zv::test::SampleStore::shared();
};

TEST_F(GstMovieTest, PlaysFromOneSecondInToOneEndWithAndWithoutRanges)
{
    const struct
    {
        const char *name;
        bool ignoreRange;
    } cases[] = {{"with Range", false}, {"without Range", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        // The switch has to be in place before the movie opens and starts its request.
        if (c.ignoreRange) {
            zv::test::SampleStoreSwitch sw;
            sw.path = QStringLiteral("/previews/*");
            sw.extra.insert(QStringLiteral("ignoreRange"), true);
            ASSERT_TRUE(store.addSwitch(sw));
        }
        auto movie = open();
        ASSERT_TRUE(movie);
        Witness witness(*movie);
        EXPECT_EQ(movie->currentTime(), 0.0);
        ZV_WAIT_UNTIL(witness.loaded());
        EXPECT_EQ(movie->currentTime(), 0.0) << "not played yet";
        EXPECT_GT(movie->duration(), 4.5);

        movie->setCurrentTime(1.0);
        // No event loop turn lies between the two calls, so the requested time has to be reported
        // at once.
        EXPECT_EQ(movie->currentTime(), 1.0);
        movie->play();
        ZV_WAIT_UNTIL(witness.firstPlayed.load() >= 0);
        // A start before 1.0 would mean the seek was ignored or came late; the 0.3 s above it
        // leave room for where a buffer begins.
        EXPECT_GE(witness.firstPlayed.load(), 1.0);
        EXPECT_LT(witness.firstPlayed.load(), 1.3);
        ZV_WAIT_UNTIL(witness.ends > 0);
        // Gives a second end signal time to arrive before the count is checked.
        zv::test::spinEventLoop(200ms);
        EXPECT_EQ(witness.ends, 1);
        EXPECT_FALSE(witness.failed());
        EXPECT_DOUBLE_EQ(movie->currentTime(), movie->duration());

        const auto requests = store.requests();
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests.first().header(QStringLiteral("User-Agent")),
                  zv::GstMovie::defaultOptions().userAgent);
    }
}

TEST_F(GstMovieTest, ASeekBeforeLoadingIsKept)
{
    auto movie = open();
    ASSERT_TRUE(movie);
    Witness witness(*movie);
    // The event loop has not run since open, so the movie cannot have reported that it is loaded.
    movie->setCurrentTime(2.0);
    EXPECT_EQ(movie->currentTime(), 2.0);
    ZV_WAIT_UNTIL(witness.loaded());
    EXPECT_EQ(movie->currentTime(), 2.0);
    movie->play();
    ZV_WAIT_UNTIL(witness.firstPlayed.load() >= 0);
    EXPECT_GE(witness.firstPlayed.load(), 2.0);
    EXPECT_LT(witness.firstPlayed.load(), 2.3);
}

TEST_F(GstMovieTest, PauseKeepsThePlaceAndASeekWhilePausedShowsAtOnce)
{
    auto movie = open();
    ASSERT_TRUE(movie);
    Witness witness(*movie);
    ZV_WAIT_UNTIL(witness.loaded());
    movie->setCurrentTime(1.0);
    movie->setVolume(0.25f);
    movie->play();
    ZV_WAIT_UNTIL(movie->currentTime() >= 1.5);
    movie->stop();
    const double paused = movie->currentTime();
    zv::test::spinEventLoop(400ms);
    // Had playback gone on, 400 ms would have moved the time by about 0.4, eight times the
    // tolerance.
    EXPECT_NEAR(movie->currentTime(), paused, 0.05);
    EXPECT_EQ(witness.ends, 0);

    movie->setCurrentTime(3.0);
    EXPECT_EQ(movie->currentTime(), 3.0);
    zv::test::spinEventLoop(300ms);
    EXPECT_NEAR(movie->currentTime(), 3.0, 0.05);

    double volume = 0;
    g_object_get(movie->pipeline(), "volume", &volume, nullptr);
    // 0.25 is exact in both float and double, so the value survives the conversion unchanged.
    EXPECT_DOUBLE_EQ(volume, 0.25); // linear, as set
    movie->play();
    ZV_WAIT_UNTIL(witness.ends == 1);
}

TEST_F(GstMovieTest, FailuresArriveOnceAsTheErrorState)
{
    zv::test::SampleStoreSwitch notFound;
    notFound.status = 404;
    zv::test::SampleStoreSwitch noAudio;
    noAudio.body = QByteArray("<html>this is no audio</html>");
    noAudio.contentType = QStringLiteral("text/html");
    // This case depends on the two-second timeout set below running out before the sample store
    // answers, so change the two together.
    zv::test::SampleStoreSwitch stall;
    stall.delay = 30;
    // An audio output that cannot start stands for a machine without a sound server.
    const struct
    {
        const char *name;
        std::optional<zv::test::SampleStoreSwitch> sw;
        QString sink;
    } cases[] = {{"404", notFound, {}},
                 {"not audio", noAudio, {}},
                 {"stall", stall, {}},
                 {"no audio output", std::nullopt,
                  QStringLiteral("pulsesink server=unix:/nonexistent/zv-none")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        if (c.sw) {
            auto sw = *c.sw;
            sw.path = QStringLiteral("/previews/*");
            ASSERT_TRUE(store.addSwitch(sw));
        }
        auto options = GstMovie::defaultOptions();
        options.timeoutSeconds = 2;
        if (!c.sink.isEmpty())
            options.audioSink = c.sink;
        zv::Error error;
        auto movie = GstMovie::open(previewUrl(), options, &error);
        ASSERT_TRUE(movie) << error.localizedDescription().toStdString();
        Witness witness(*movie);
        ZV_WAIT_UNTIL(witness.failed());
        movie->play();
        zv::test::spinEventLoop(300ms);
        // Comparing the whole list rules out a loaded state before the error and a second error
        // after play().
        EXPECT_EQ(witness.states, QList<long>{Movie::LoadStateError});
        EXPECT_EQ(witness.ends, 0);
        EXPECT_EQ(movie->loadState(), Movie::LoadStateError);
    }
}

TEST_F(GstMovieTest, OpenFailsAtOnceForOtherSchemesAndBrokenOutputs)
{
    const struct
    {
        const char *name;
        QUrl url;
        QString sink;
        QString domain;
    } cases[] = {
        {"file", QUrl(QStringLiteral("file:///etc/passwd")), {}, zv::kURLErrorDomain},
        {"no scheme", QUrl(QStringLiteral("previews/1.mp3")), {}, zv::kURLErrorDomain},
        {"unknown sink", previewUrl(), QStringLiteral("nosuchsink"), zv::kMediaErrorDomain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto options = GstMovie::defaultOptions();
        if (!c.sink.isEmpty())
            options.audioSink = c.sink;
        zv::Error error;
        EXPECT_FALSE(GstMovie::open(c.url, options, &error));
        EXPECT_EQ(error.domain(), c.domain);
        EXPECT_NE(error.code(), 0);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
    // Refusals must come before any network traffic, the unknown sink's included, although its URL
    // is a valid one.
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(GstMovieTest, NothingArrivesFromADestroyedMovie)
{
    // Declared outside the movie's scope, so a late signal would still find a live counter and be
    // noticed.
    int heard = 0;
    {
        auto movie = open();
        ASSERT_TRUE(movie);
        QObject::connect(movie.get(), &Movie::loadStateChanged, [&] { ++heard; });
        ZV_WAIT_UNTIL(!store.requests().isEmpty()); // loading, messages on their way
    }
    zv::test::spinEventLoop(500ms);
    EXPECT_EQ(heard, 0);
}

} // namespace
