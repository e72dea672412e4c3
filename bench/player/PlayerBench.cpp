// playTrack to the first buffer at the sink, cold (a new process) and warm (the same player
// again), against gst-launch-1.0 playing the same preview through playbin into
// "fakesink num-buffers=1" and ffmpeg decoding one audio frame from one second in. Every
// side reads the same preview URL from the sample store; processes are timed start to exit.
// The row of the run's table is the click: a double click on a track's row in a new process
// (GStreamer not loaded yet) to the first decoded buffer reaching the sink, against
// gst-launch-1.0 of the same URL from its start to its first buffer, both sinks writing into a
// pipe the benchmark watches. The sinks are not synchronised to the clock: a clocked sink holds
// its first write for the same ~0.7 s on both sides, which would hide the difference. The two
// take turns as alternating pairs on the same cores; the ratio is of their medians.
#include "FirstBuffer.h"
#include "support/BenchSampleStore.h"
#include "support/BenchSummary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString previewUrl;
QString storeUrl;
QString pipePath;
BenchPairs gClickPairs;

void runProcess(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    for (auto _ : state) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError("the process failed");
            return;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

void BM_ZarvelPlayTrackCold(benchmark::State &state)
{
    runProcess(state, QStringLiteral(ZV_PROBE), {previewUrl});
}

void BM_ZarvelPlayTrackWarm(benchmark::State &state)
{
    secondsToFirstBuffer(previewUrl); // plugins loaded, connection pool filled
    for (auto _ : state) {
        const double seconds = secondsToFirstBuffer(previewUrl);
        if (seconds < 0) {
            state.SkipWithError("no buffer reached the sink");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_GstLaunchPlaybin(benchmark::State &state)
{
    runProcess(state, QStringLiteral("gst-launch-1.0"),
               {QStringLiteral("-q"), QStringLiteral("playbin"),
                QStringLiteral("uri=") + previewUrl,
                QStringLiteral("audio-sink=fakesink num-buffers=1"),
                QStringLiteral("video-sink=fakesink")});
}

void BM_FfmpegOneFrame(benchmark::State &state)
{
    runProcess(state, QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-ss"), QStringLiteral("1"), QStringLiteral("-i"), previewUrl,
                QStringLiteral("-frames:a"), QStringLiteral("1"), QStringLiteral("-f"),
                QStringLiteral("null"), QStringLiteral("-")});
}

// The sink of both sides of the click: raw audio written into the benchmark's pipe as soon as
// it is decoded.
QString pipeSink()
{
    return QStringLiteral("filesink sync=false location=") + pipePath;
}

// Seconds from the click to the first buffer, as the probe prints them; negative on failure.
double clickToFirstBuffer()
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZV_AUDIO_SINK"), pipeSink());
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(ZV_CLICK_PROBE), {previewUrl, pipePath, storeUrl});
    probe.waitForFinished(60000);
    bool ok = false;
    const double seconds = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

// Seconds from starting gst-launch-1.0 to the first byte its sink writes into the pipe.
double gstLaunchToFirstBuffer()
{
    const int pipe = ::open(QFile::encodeName(pipePath).constData(), O_RDONLY | O_NONBLOCK);
    if (pipe < 0)
        return -1;
    QProcess gst;
    gst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gst.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-q"), QStringLiteral("playbin"), QStringLiteral("uri=") + previewUrl,
               QStringLiteral("audio-sink=") + pipeSink(), QStringLiteral("video-sink=fakesink")});
    double seconds = -1;
    char byte = 0;
    while (timer.elapsed() < 20000) {
        if (::read(pipe, &byte, 1) == 1) {
            seconds = timer.nsecsElapsed() / 1e9;
            break;
        }
        QThread::usleep(200);
    }
    gst.kill();
    gst.waitForFinished(5000);
    ::close(pipe);
    return seconds;
}

void BM_PreviewClickCold(benchmark::State &state)
{
    for (auto _ : state) {
        if (!runBenchPairs(gClickPairs, 15, clickToFirstBuffer, gstLaunchToFirstBuffer)) {
            state.SkipWithError("the click or gst-launch-1.0 played nothing");
            return;
        }
        state.SetIterationTime(BenchPairs::median(gClickPairs.ours));
    }
    state.counters["gst_launch_ms"] = BenchPairs::median(gClickPairs.peer) * 1000;
    state.counters["ratio_to_gst_launch"] = gClickPairs.ratio();
}

BENCHMARK(BM_PreviewClickCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZarvelPlayTrackCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ZarvelPlayTrackWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GstLaunchPlaybin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FfmpegOneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // Our settings and caches go to a folder of the benchmark's own; audio into a clocked
    // fakesink, as on the other sides.
    pinBenchCores();
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8());
    qputenv("ZV_AUDIO_SINK", "fakesink sync=true");
    QCoreApplication app(argc, argv);
    QProcess store;
    const QString base = startBenchSampleStore(store);
    if (base.isEmpty())
        return 1;
    previewUrl = base + QStringLiteral("/previews/1000001.mp3");
    storeUrl = base;
    pipePath = home.filePath(QStringLiteral("first-buffer.pipe"));
    if (::mkfifo(QFile::encodeName(pipePath).constData(), 0600) != 0)
        return 1;
    // The store makes the preview on its first request.
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                       QStringLiteral("quiet"), QStringLiteral("-i"), previewUrl,
                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopBenchSampleStore(store);
    if (gClickPairs.ratio() > 0)
        recordBenchPairs("preview: click to the first decoded buffer, cold",
                         "gst-launch-1.0 of the same URL to its first buffer", gClickPairs, 1.2);
    return 0;
}
