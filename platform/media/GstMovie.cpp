/*
 * Plays one http or https sample through playbin, turning what GStreamer reports on its streaming
 * threads into the movie's state and signals. start() builds the pipeline and sets it to PAUSED.
 * From then on the sync handler in Bridge picks out the few bus messages that matter and queues
 * them to handleMessage(), which runs in the movie's thread. The first ASYNC_DONE there means the
 * sample has loaded, and a later one ends a seek in flight. Bridge is shared between the movie and
 * the bus handler, so it can outlive the movie; its atomics steer seeks on servers without byte
 * ranges.
 */
#include "GstMovie.h"

#include "MediaLogging.h"

#include "foundation/BundleInfo.h"
#include "foundation/ErrorDomains.h"

#include <QMetaObject>

#include <gst/gst.h>

#include <atomic>
#include <mutex>

namespace zv {

namespace {

// playbin's "flags": audio only, with its own volume element.
constexpr guint kPlayFlagAudio = 1u << 1;
constexpr guint kPlayFlagSoftVolume = 1u << 4;
// A buffer that starts this little before a skip target still counts as at the target.
constexpr gint64 kSkipTolerance = GST_MSECOND;

// The outcome of the first call is kept for the life of the process: after a failure, later calls
// don't try again but return false with the same text.
bool initialiseGStreamer(QString *problem)
{
    static std::once_flag once;
    static bool ready = false;
    static QString failure;
    std::call_once(once, [] {
        GError *error = nullptr;
        ready = gst_init_check(nullptr, nullptr, &error);
        if (!ready) {
            failure = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
            g_clear_error(&error);
        }
    });
    if (!ready && problem)
        *problem = failure;
    return ready;
}

struct SourceOptions
{
    QByteArray userAgent;
    int timeoutSeconds;
};

bool hasProperty(GObject *object, const char *name)
{
    return g_object_class_find_property(G_OBJECT_GET_CLASS(object), name) != nullptr;
}

// Runs when playbin has created its source element. Which element that is depends on the URL and
// the installed plugins, so each property is looked up first; setting one an element lacks would
// only make GLib print a warning.
void setUpSource(GstElement *, GstElement *source, gpointer data)
{
    const auto *options = static_cast<const SourceOptions *>(data);
    GObject *object = G_OBJECT(source);
    if (hasProperty(object, "user-agent") && !options->userAgent.isEmpty())
        g_object_set(object, "user-agent", options->userAgent.constData(), nullptr);
    // The cast matters: g_object_set takes untyped variable arguments, so the value must have the
    // width of the property.
    if (hasProperty(object, "timeout"))
        g_object_set(object, "timeout", guint(options->timeoutSeconds), nullptr);
}

// GLib calls this when the signal connection goes away, at the latest with the playbin, so the
// options live as long as setUpSource() can be called.
void freeSourceOptions(gpointer data, GClosure *)
{
    delete static_cast<SourceOptions *>(data);
}

// Parsing hands over both the error and the debug string, so both are freed here once their text
// has been copied.
QString errorText(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (debug)
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(debug));
    g_clear_error(&error);
    g_free(debug);
    return text;
}

} // namespace

// What the sync handler reaches from the streaming threads: the movie while it lives.
struct GstMovie::Bridge
{
    // Guards the movie pointer alone. The pipeline pointer is read without it, which works because
    // it is set before the handler is installed and isn't changed afterwards.
    std::mutex mutex;
    GstMovie *movie = nullptr;
    GstElement *pipeline = nullptr;
    // The HTTP answer did not announce byte ranges: seeks restart the transfer and skip.
    std::atomic<bool> rangesRefused{false};
    // Buffers stamped before this (nanoseconds) are dropped on their way to the sink.
    std::atomic<gint64> skipUntil{0};

    // Runs on a streaming thread for each buffer that reaches the audio output. With a target of 5
    // s the limit is 4.999 s: a buffer stamped 4.990 s is dropped, one stamped 4.9995 s passes. A
    // target of 0 turns dropping off, and buffers without a time stamp pass.
    static GstPadProbeReturn skip(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        auto *bridge = static_cast<Bridge *>(data);
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const gint64 until = bridge->skipUntil.load();
        if (until > 0 && buffer && GST_BUFFER_PTS_IS_VALID(buffer)
            && gint64(GST_BUFFER_PTS(buffer)) < until - kSkipTolerance)
            return GST_PAD_PROBE_DROP;
        return GST_PAD_PROBE_OK;
    }

    // souphttpsrc posts the answer's headers as an element message.
    void readHeaders(GstMessage *message)
    {
        const GstStructure *structure = gst_message_get_structure(message);
        if (!structure || !gst_structure_has_name(structure, "http-headers"))
            return;
        const GValue *value = gst_structure_get_value(structure, "response-headers");
        if (!value || !GST_VALUE_HOLDS_STRUCTURE(value))
            return;
        const GstStructure *headers = gst_value_get_structure(value);
        bool ranges = false;
        const int count = gst_structure_n_fields(headers);
        // Header names are compared without regard to case, so the fields are walked rather than
        // looked up by name.
        for (int i = 0; i < count; ++i) {
            const char *name = gst_structure_nth_field_name(headers, i);
            if (g_ascii_strcasecmp(name, "Accept-Ranges") != 0)
                continue;
            const GValue *field = gst_structure_get_value(headers, name);
            const char *text
                = field && G_VALUE_HOLDS_STRING(field) ? g_value_get_string(field) : nullptr;
            ranges = text && g_ascii_strcasecmp(text, "bytes") == 0;
        }
        guint status = 0;
        gst_structure_get_uint(structure, "http-status-code", &status);
        // Only a 200 answer without "Accept-Ranges: bytes" sets the flag. A 206 is itself a
        // partial answer, which proves that ranges work, so it clears the flag whatever the
        // headers say. Other codes, a redirect or a 404 for instance, leave it as it was.
        if (status == 200 || status == 206)
            rangesRefused.store(!ranges && status == 200);
    }

    // Runs in whichever thread posts the message. Nothing is left on the bus, as no main loop
    // watch reads it.
    static GstBusSyncReply sync(GstBus *, GstMessage *message, gpointer data)
    {
        auto *bridge = static_cast<std::shared_ptr<Bridge> *>(data)->get();
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_EOS:
        case GST_MESSAGE_DURATION_CHANGED:
            break;
        // Only the whole pipeline's ASYNC_DONE counts; one from an element inside it would be
        // mistaken for a finished load or seek.
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(message) != GST_OBJECT(bridge->pipeline))
                return GST_BUS_DROP;
            break;
        case GST_MESSAGE_ELEMENT:
            bridge->readHeaders(message);
            return GST_BUS_DROP;
        default:
            return GST_BUS_DROP;
        }
        // The lock is held until the call is queued, so the destructor can't get in between the
        // test and the use of the pointer. Calls already queued are discarded by Qt when the movie
        // is destroyed.
        std::lock_guard lock(bridge->mutex);
        if (GstMovie *movie = bridge->movie) {
            // The queued call runs after this function has returned, so it keeps a reference of
            // its own to the message.
            std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
            QMetaObject::invokeMethod(
                movie, [movie, held] { movie->handleMessage(held.get()); }, Qt::QueuedConnection);
        }
        return GST_BUS_DROP;
    }

    static void release(gpointer data) { delete static_cast<std::shared_ptr<Bridge> *>(data); }
};

GstMovie::Options GstMovie::defaultOptions()
{
    Options options;
    options.userAgent = BundleInfo::userAgent();
    options.audioSink = qEnvironmentVariable("ZV_AUDIO_SINK");
    return options;
}

GstMovie::GstMovie()
    : _bridge(std::make_shared<Bridge>())
{}

std::unique_ptr<GstMovie> GstMovie::open(const QUrl &url, Error *error)
{
    return open(url, defaultOptions(), error);
}

std::unique_ptr<GstMovie> GstMovie::open(const QUrl &url, const Options &options, Error *error)
{
    // The constructor is private, which rules out std::make_unique. If start() fails halfway, the
    // movie's destructor releases whatever had been built.
    std::unique_ptr<GstMovie> movie(new GstMovie);
    Error failure;
    if (!movie->start(url, options, &failure)) {
        if (error)
            *error = failure;
        return nullptr;
    }
    return movie;
}

bool GstMovie::start(const QUrl &url, const Options &options, Error *error)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        *error = Error::withDescription(kURLErrorDomain, URLError::UnsupportedURL,
                                        QStringLiteral("unsupported URL"));
        return false;
    }
    QString problem;
    if (!initialiseGStreamer(&problem)) {
        *error
            = Error::withDescription(kMediaErrorDomain, MediaError::EngineUnavailable,
                                     QStringLiteral("GStreamer failed to start: %1").arg(problem));
        return false;
    }
    _pipeline = gst_element_factory_make("playbin", nullptr);
    if (!_pipeline) {
        *error = Error::withDescription(kMediaErrorDomain, MediaError::EngineUnavailable,
                                        QStringLiteral("the playbin element is missing"));
        return false;
    }
    // A new element has a floating reference; sinking it makes it the movie's own, which the
    // destructor gives back.
    gst_object_ref_sink(_pipeline);

    const QByteArray sinkDescription
        = options.audioSink.isEmpty() ? QByteArray("autoaudiosink") : options.audioSink.toUtf8();
    GError *parseError = nullptr;
    // TRUE gives the bin ghost pads for its unlinked inner pads. That is where the "sink" pad
    // fetched below comes from, whatever chain the description names.
    GstElement *sink
        = gst_parse_bin_from_description(sinkDescription.constData(), TRUE, &parseError);
    if (!sink) {
        *error = Error::withDescription(
            kMediaErrorDomain, MediaError::AudioOutputUnavailable,
            QStringLiteral("audio output \"%1\" unavailable: %2")
                .arg(QString::fromUtf8(sinkDescription),
                     parseError ? QString::fromUtf8(parseError->message) : QString()));
        g_clear_error(&parseError);
        return false;
    }
    g_clear_error(&parseError); // a recoverable warning
    _sinkPad = gst_element_get_static_pad(sink, "sink");
    // The probe gets a bare pointer to the bridge. It stays valid because the destructor stops the
    // pipeline before the movie lets go of its share.
    if (_sinkPad)
        gst_pad_add_probe(_sinkPad, GST_PAD_PROBE_TYPE_BUFFER, &Bridge::skip, _bridge.get(),
                          nullptr);
    g_object_set(_pipeline, "audio-sink", sink, "flags", kPlayFlagAudio | kPlayFlagSoftVolume,
                 "volume", double(_volume), "uri", url.toEncoded().constData(), nullptr);

    // Must be connected before the state change below, since playbin creates its source on the way
    // to PAUSED.
    auto *sourceOptions = new SourceOptions{options.userAgent.toUtf8(), options.timeoutSeconds};
    g_signal_connect_data(_pipeline, "source-setup", G_CALLBACK(setUpSource), sourceOptions,
                          freeSourceOptions, GConnectFlags(0));

    // Both pointers are set before the handler is installed and the pipeline starts, because
    // streaming threads may read them from that moment on.
    _bridge->movie = this;
    _bridge->pipeline = _pipeline;
    GstBus *bus = gst_element_get_bus(_pipeline);
    // The handler owns a heap copy of the shared pointer, which release() deletes when the handler
    // is removed or replaced.
    gst_bus_set_sync_handler(bus, &Bridge::sync, new std::shared_ptr<Bridge>(_bridge),
                             &Bridge::release);
    gst_object_unref(bus);

    // A refusal here (an audio output that cannot start, say) is a failed load like any
    // other: it arrives as the error state, after the element's own error message if any.
    if (gst_element_set_state(_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        // Queued, so that the caller has the movie and can connect to its signals before the error
        // state arrives. If an error message was queued earlier, it wins and this call finds the
        // movie already failed.
        QMetaObject::invokeMethod(
            this, [this] { fail(QStringLiteral("the sample could not start loading")); },
            Qt::QueuedConnection);
    }
    return true;
}

GstMovie::~GstMovie()
{
    {
        // The lock is released before the pipeline is stopped. Stopping waits for the streaming
        // threads, and one of them may itself be waiting for this lock in sync().
        std::lock_guard lock(_bridge->mutex);
        _bridge->movie = nullptr;
    }
    if (!_pipeline)
        return;
    gst_element_set_state(_pipeline, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    if (_sinkPad)
        gst_object_unref(_sinkPad);
    gst_object_unref(_pipeline);
}

// After the end this only notes that play was asked for; setCurrentTime() must clear the end
// before the movie plays again. Before the sample has loaded, the pipeline takes PLAYING as its
// goal and gets there once it has enough data.
void GstMovie::play()
{
    if (_loadState == LoadStateError)
        return;
    _hasPlayed = true;
    if (_ended)
        return;
    gst_element_set_state(_pipeline, GST_STATE_PLAYING);
}

void GstMovie::stop()
{
    if (_loadState == LoadStateError)
        return;
    if (_hasPlayed && !_shownTime)
        _lastPosition = currentTime(); // the place the pause keeps
    gst_element_set_state(_pipeline, GST_STATE_PAUSED);
}

// The order of the tests decides: a time just set wins over the end, and the end over the
// pipeline's own position. When the position can't be queried, as after a failure, the last one
// known is returned.
double GstMovie::currentTime() const
{
    if (_shownTime)
        return *_shownTime;
    if (_ended)
        return _duration;
    if (!_hasPlayed && !_positioned)
        return 0.0;
    gint64 position = 0;
    if (_pipeline && gst_element_query_position(_pipeline, GST_FORMAT_TIME, &position)
        && position >= 0)
        _lastPosition = double(position) / GST_SECOND;
    return _lastPosition;
}

// With a duration of 12 s, 15 becomes 12 and -3 becomes 0; while the duration is unknown only the
// lower bound applies. Clearing the end lets play() work and didEnd() be sent again. Before the
// load is done only the latest time is kept, for handleMessage() to take up.
void GstMovie::setCurrentTime(double seconds)
{
    if (_loadState == LoadStateError)
        return;
    seconds = qMax(0.0, seconds);
    if (_duration > 0)
        seconds = qMin(seconds, _duration);
    _shownTime = seconds;
    _positioned = true;
    _ended = false;
    if (!_prerolled) {
        _pendingSeek = seconds;
        return;
    }
    seekTo(seconds);
}

void GstMovie::seekTo(double seconds)
{
    _seekInFlight = true;
    if (_bridge->rangesRefused.load() && _sinkPad) {
        // The server sends the sample only from its start: load it again from there and
        // drop what lies before the target, with the sink's clock starting at the target.
        GstState current = GST_STATE_PAUSED;
        GstState pending = GST_STATE_VOID_PENDING;
        // A time-out of 0 asks without waiting. If a change is under way, its goal counts rather
        // than the present state: PAUSED on the way to PLAYING resumes as PLAYING.
        gst_element_get_state(_pipeline, &current, &pending, 0);
        const GstState target = pending != GST_STATE_VOID_PENDING ? pending : current;
        const GstState resume = target == GST_STATE_PLAYING ? target : GST_STATE_PAUSED;
        // READY ends the transfer and the flow of buffers, so the target and the offset change
        // while nothing is streaming. For a target of 30 s the offset is -30 s, and the buffer
        // stamped 30 s is due at once instead of after half a minute of silence. A target of 0
        // clears both.
        gst_element_set_state(_pipeline, GST_STATE_READY);
        const gint64 until = gint64(seconds * GST_SECOND);
        _bridge->skipUntil.store(until);
        gst_pad_set_offset(_sinkPad, -until);
        gst_element_set_state(_pipeline, resume);
        return;
    }
    // FLUSH throws away data already queued and makes the pipeline settle anew, which brings the
    // ASYNC_DONE that ends the seek. ACCURATE asks for the exact time rather than a nearby point
    // that is easier to reach.
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek_simple(_pipeline, GST_FORMAT_TIME, flags, gint64(seconds * GST_SECOND))) {
        qCWarning(lcMedia).noquote() << QStringLiteral("Seek to %1 s refused").arg(seconds);
        // No ASYNC_DONE follows a refused seek, so the shown time is dropped here and
        // currentTime() goes back to the pipeline's position.
        _seekInFlight = false;
        _shownTime.reset();
    }
}

void GstMovie::setVolume(float volume)
{
    _volume = qBound(0.0f, volume, 1.0f);
    if (_pipeline)
        g_object_set(_pipeline, "volume", double(_volume), nullptr);
}

// A failed query or a duration of 0 leaves the last known value in place.
void GstMovie::updateDuration()
{
    gint64 duration = 0;
    if (gst_element_query_duration(_pipeline, GST_FORMAT_TIME, &duration) && duration > 0)
        _duration = double(duration) / GST_SECOND;
}

// The error state is final: the first failure stops the pipeline and is announced, and later ones
// are ignored. The signal goes out last, when the state is already in place.
void GstMovie::fail(const QString &text)
{
    if (_loadState == LoadStateError)
        return;
    qCWarning(lcMedia).noquote() << QStringLiteral("Sample failed: %1").arg(text);
    gst_element_set_state(_pipeline, GST_STATE_NULL);
    _loadState = LoadStateError;
    _shownTime.reset();
    Q_EMIT loadStateChanged(_loadState);
}

void GstMovie::handleMessage(GstMessage *message)
{
    if (_loadState == LoadStateError)
        return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        fail(errorText(message));
        return;
    case GST_MESSAGE_EOS:
        if (_ended)
            return;
        updateDuration();
        // Set before the signal, so that a slot may set the time to 0 and call play() to start
        // over.
        _ended = true;
        _shownTime.reset();
        Q_EMIT didEnd();
        return;
    case GST_MESSAGE_DURATION_CHANGED:
        updateDuration();
        return;
    case GST_MESSAGE_ASYNC_DONE:
        break;
    default:
        return;
    }

    if (!_prerolled) {
        _prerolled = true;
        updateDuration();
        if (_pendingSeek) {
            // The duration may have been unknown when the time was set, so it is clamped again: 90
            // s in a sample of 60 s becomes 60 s.
            const double target = qMin(*_pendingSeek, _duration > 0 ? _duration : *_pendingSeek);
            _pendingSeek.reset();
            _shownTime = target;
            seekTo(target);
        }
        _loadState = LoadStatePlaythroughOK;
        Q_EMIT loadStateChanged(_loadState);
        // Returns here so that the load's own ASYNC_DONE isn't taken for the end of the seek just
        // started.
        return;
    }
    if (_seekInFlight) {
        _seekInFlight = false;
        _shownTime.reset();
        currentTime(); // the place the seek went to, also while paused
    }
}

} // namespace zv
