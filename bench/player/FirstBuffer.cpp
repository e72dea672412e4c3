/*
 * Times a preview from the play request to its first buffer by listening to the fakesink inside
 * the movie's pipeline. The player's movie factory finds that sink and connects a handler, which
 * sets a shared flag that the waiting loop polls. The player is kept between calls, so later calls
 * measure a warm start. Calls must not overlap, because they share both player and flag.
 */
#include "FirstBuffer.h"

#include "ZVPlayer.h"
#include "ZVTrack.h"

#include "media/GstMovie.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gst/gst.h>

#include <atomic>

namespace {

// Atomic because GStreamer emits handoff from a streaming thread while the caller's thread polls.
std::atomic<bool> rendered{false};

void handoff(GstElement *, GstBuffer *, GstPad *, gpointer)
{
    rendered.store(true);
}

// Searches nested bins too and matches the factory name, as element names can vary. The caller
// must unref the result.
GstElement *fakeSinkOf(GstElement *pipeline)
{
    GstElement *audioSink = nullptr;
    g_object_get(pipeline, "audio-sink", &audioSink, nullptr);
    if (!audioSink)
        return nullptr;
    GstElement *found = nullptr;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(audioSink));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        // The extra reference keeps the element valid after the iterator's value is reset.
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "fakesink"))
            found = GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    gst_object_unref(audioSink);
    return found;
}

} // namespace

double secondsToFirstBuffer(const QString &url)
{
    static ZVPlayer player(
        [](const QUrl &sample, zv::Error *error) -> std::unique_ptr<zv::Movie> {
            auto movie = zv::GstMovie::open(sample, error);
            if (GstElement *sink = movie ? fakeSinkOf(movie->pipeline()) : nullptr) {
                // fakesink emits no handoff signal unless this is switched on.
                g_object_set(sink, "signal-handoffs", TRUE, nullptr);
                g_signal_connect(sink, "handoff", G_CALLBACK(handoff), nullptr);
                gst_object_unref(sink);
            }
            return movie;
        },
        nullptr);
    auto track = std::make_shared<ZVTrack>();
    track->setIdentifier(1);
    track->setUrl(url);
    // Cleared before playing, or the previous call's buffer would end the wait at once.
    rendered.store(false);
    QElapsedTimer timer;
    timer.start();
    if (!player.playTrack(track))
        return -1;
    while (!rendered.load()) {
        if (timer.elapsed() > 20000)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    player.stop();
    return seconds;
}
