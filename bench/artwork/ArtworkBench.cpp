// Writing a 500 x 500 PNG cover into 200 files, half MP3 and half MP4: the tagger's save
// against kid3-cli and a mutagen script doing the same work, each on fresh copies of the same
// files.
#include "ZVAudioFileMetadata.h"

#include "support/BenchSummary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kFileCount = 200;

struct Workspace
{
    QTemporaryDir dir;
    QString original;
    QString originalMP4;
    QString cover;
    QImage coverImage;
    QStringList files;
    bool ready = false;
};

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(600000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

Workspace &workspace()
{
    static Workspace space = [] {
        Workspace w;
        const QDir dir(w.dir.path());
        w.original = dir.filePath(QStringLiteral("original.mp3"));
        w.originalMP4 = dir.filePath(QStringLiteral("original.m4a"));
        w.cover = dir.filePath(QStringLiteral("cover.png"));
        const QString small = dir.filePath(QStringLiteral("small.jpg"));
        // A 20-second track at 128 kbit/s with ID3v2.3 texts and one small cover.
        const bool made
            = run(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                             "mandelbrot=size=500x500", "-frames:v", "1", w.cover})
              && run(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=120x120",
                      "-frames:v", "1", small})
              && run(QStringLiteral("ffmpeg"), {"-nostdin",
                                                "-v",
                                                "error",
                                                "-y",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "sine=frequency=440:duration=20",
                                                "-i",
                                                small,
                                                "-map",
                                                "0:a",
                                                "-map",
                                                "1",
                                                "-c:a",
                                                "libmp3lame",
                                                "-b:a",
                                                "128k",
                                                "-c:v",
                                                "copy",
                                                "-id3v2_version",
                                                "3",
                                                "-metadata",
                                                "title=Night Drive",
                                                "-metadata",
                                                "artist=Kay Loren",
                                                "-metadata",
                                                "album=Harbour Lights",
                                                w.original})
              // The same as AAC in MP4, its small cover an attached picture.
              && run(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=20", "-i", small, "-map", "0:a", "-map", "1",
                      "-c:a", "aac", "-b:a", "128k", "-c:v", "copy", "-disposition:v:0",
                      "attached_pic", "-metadata", "title=Night Drive", "-metadata",
                      "artist=Kay Loren", "-metadata", "album=Harbour Lights", w.originalMP4});
        w.coverImage = QImage(w.cover);
        for (int i = 0; i < kFileCount; ++i)
            w.files << dir.filePath(QStringLiteral("track-%1.%2")
                                        .arg(i, 3, 10, QLatin1Char('0'))
                                        .arg(i % 2 ? QStringLiteral("m4a") : QStringLiteral("mp3")));
        w.ready = made && !w.coverImage.isNull();
        return w;
    }();
    return space;
}

void freshCopies(const Workspace &w)
{
    for (const QString &file : w.files) {
        QFile::remove(file);
        QFile::copy(file.endsWith(QLatin1String(".m4a")) ? w.originalMP4 : w.original, file);
    }
}

std::map<std::string, double> &secondsPerRun()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

template<typename Write>
void measure(benchmark::State &state, const char *name, Write write)
{
    Workspace &w = workspace();
    if (!w.ready) {
        state.SkipWithError("fixtures could not be made (ffmpeg)");
        return;
    }
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshCopies(w);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!write(w)) {
            state.SkipWithError("the writer failed");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    state.counters["files"] = kFileCount;
    secondsPerRun()[name] = total / runs;
}

void BM_TaggerSave(benchmark::State &state)
{
    measure(state, "tagger", [](const Workspace &w) {
        for (const QString &file : w.files) {
            ZVAudioFileMetadata metadata(file);
            metadata.setAlbumArtwork(w.coverImage);
            if (!metadata.save())
                return false;
        }
        return true;
    });
}

void BM_Kid3Cli(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("kid3-cli")).isEmpty()) {
        state.SkipWithError("kid3-cli is not installed (apt-get install kid3-cli)");
        return;
    }
    measure(state, "kid3-cli", [](const Workspace &w) {
        return run(QStringLiteral("kid3-cli"),
                   QStringList{QStringLiteral("-c"),
                               QStringLiteral("set picture:'%1' ''").arg(w.cover),
                               QStringLiteral("-c"), QStringLiteral("save")}
                       + w.files);
    });
}

void BM_MutagenScript(benchmark::State &state)
{
    measure(state, "mutagen", [](const Workspace &w) {
        return run(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral(ZV_BENCH_SCRIPT_DIR "/mutagen_cover.py"), w.cover}
                       + w.files);
    });
}

BENCHMARK(BM_TaggerSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Kid3Cli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MutagenScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto &seconds = secondsPerRun();
    const auto tagger = seconds.find("tagger");
    if (tagger != seconds.end()) {
        for (const char *other : {"kid3-cli", "mutagen"}) {
            const auto it = seconds.find(other);
            if (it != seconds.end() && it->second > 0)
                std::printf("tagger / %s: %.2f (%.1f ms against %.1f ms for %d files)\n", other,
                            tagger->second / it->second, tagger->second * 1000, it->second * 1000,
                            kFileCount);
        }
        const auto mutagen = seconds.find("mutagen");
        if (mutagen != seconds.end() && mutagen->second > 0)
            recordBenchRatio("cover writes, 200 MP3 and MP4 files", "the same covers by mutagen",
                             tagger->second / mutagen->second, 1.0);
    }
    return 0;
}
