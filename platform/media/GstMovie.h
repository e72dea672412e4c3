#pragma once

#include "Movie.h"

#include "foundation/Error.h"

#include <QUrl>

#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GstPad GstPad;

namespace zv {

// A movie on GStreamer's playbin, for http and https samples. Opening builds the pipeline
// and starts loading; it fails at once only for what can be told at once (another scheme, a
// missing engine part, an audio output that cannot be made), and later failures (not found,
// not audio, a stalled transfer, an audio output that does not start) arrive as the error load
// state, once, and are logged.
//
// Audio goes to "autoaudiosink", or to the pipeline description in the environment variable
// ZV_AUDIO_SINK (tests: "fakesink sync=true"). HTTP sources send our user agent and give up
// after the time-out. Bus messages are taken on the streaming threads by a sync handler and
// handed to the main thread as queued calls, which are dropped with the movie.
class GstMovie final : public Movie
{
    Q_OBJECT

public:
    struct Options
    {
        QString userAgent;
        int timeoutSeconds = 20; // for each blocking read of an HTTP source
        QString audioSink;       // pipeline description; empty: autoaudiosink
    };

    // The user agent of this build, the 20-second time-out and ZV_AUDIO_SINK.
    static Options defaultOptions();

    // Null with the error filled in when the sample cannot be opened.
    static std::unique_ptr<GstMovie> open(const QUrl &url, Error *error);
    static std::unique_ptr<GstMovie> open(const QUrl &url, const Options &options, Error *error);
    ~GstMovie() override;

    long loadState() const override { return _loadState; }
    void play() override;
    void stop() override;
    double currentTime() const override;
    double duration() const override { return _duration; }
    void setCurrentTime(double seconds) override;
    float volume() const override { return _volume; }
    void setVolume(float volume) override;

    // The playbin, for inspection (tests and benchmarks); owned by the movie.
    GstElement *pipeline() const { return _pipeline; }

private:
    struct Bridge;

    GstMovie();
    bool start(const QUrl &url, const Options &options, Error *error);
    void handleMessage(GstMessage *message);
    void fail(const QString &text);
    void updateDuration();
    void seekTo(double seconds);

    std::shared_ptr<Bridge> _bridge;
    GstElement *_pipeline = nullptr;
    GstPad *_sinkPad = nullptr; // the audio output's input
    long _loadState = LoadStateLoading;
    double _duration = 0;
    float _volume = 1;
    bool _prerolled = false;
    bool _hasPlayed = false;
    bool _positioned = false; // a time was set
    bool _ended = false;
    bool _seekInFlight = false;
    // The time last set, shown until the pipeline stands there.
    std::optional<double> _shownTime;
    // A time set before the sample had loaded.
    std::optional<double> _pendingSeek;
    mutable double _lastPosition = 0;
};

} // namespace zv
