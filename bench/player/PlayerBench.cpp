// playTrack to the first buffer at the sink, cold (a new process) and warm (the same player
// again), against gst-launch-1.0 playing the same preview through playbin into
// "fakesink num-buffers=1" and ffmpeg decoding one audio frame from one second in. Every
// side reads the same preview URL from the sample store; processes are timed start to exit.
#include "FirstBuffer.h"
#include "support/BenchSampleStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString previewUrl;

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

BENCHMARK(BM_ZarvelPlayTrackCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ZarvelPlayTrackWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GstLaunchPlaybin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FfmpegOneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // Our settings and caches go to a folder of the benchmark's own; audio into a clocked
    // fakesink, as on the other sides.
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
    // The store makes the preview on its first request.
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                       QStringLiteral("quiet"), QStringLiteral("-i"), previewUrl,
                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopBenchSampleStore(store);
    return 0;
}
