// Choosing a 500 x 500 cover for an album of 200 MP3 files in the artwork tagger, until its
// saving queue has written them all, against a mutagen script writing the same cover into
// fresh copies of the same files in one run. The tagger replaces each file atomically, synced
// before the rename; mutagen rewrites in place without syncing, so the script is also run
// with an fsync per file, for an informative second row. Wall time is the goal; the CPU time
// of the whole process (ours: every thread; mutagen: the child) is shown beside it.
#include "ArtworkDefaults.h"
#include "ZVArtworkFileListModel.h"
#include "ZVArtworkTaggerController.h"

#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "support/BenchSummary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include <sys/resource.h>

namespace {

// Also the number of records the tagger must hold before it is measured. The labels passed to
// recordBenchRatio spell out 200 as text, so they change along with it.
constexpr int kFileCount = 200;

struct Workspace
{
    QTemporaryDir dir;
    QString original;
    QString cover;
    QImage coverImage;
    QStringList files;
    bool ready = false;
};

// Blocks until the program ends and returns true only for a normal exit with status 0. A program
// that cannot start, or that runs past 600000 ms (ten minutes), gives false. Its error output is
// passed on to this process's stderr.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(600000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void freshCopies(const Workspace &w)
{
    for (const QString &file : w.files) {
        // QFile::copy refuses to overwrite an existing file, so the old copy goes first; otherwise
        // later iterations would start from files that already carry the cover.
        QFile::remove(file);
        QFile::copy(w.original, file);
    }
}

// Built on the first call and shared by the benchmarks after that. The first call comes before any
// timed loop, which keeps making the fixtures out of the results.
Workspace &workspace()
{
    static Workspace space = [] {
        Workspace w;
        const QDir dir(w.dir.path());
        w.original = dir.filePath(QStringLiteral("original.mp3"));
        w.cover = dir.filePath(QStringLiteral("cover.png"));
        // The && skips the sound file when the cover failed. Twenty seconds at 128 kbit/s come to
        // about 320 KB of audio (128000 * 20 / 8 bytes). The album tag must equal the name
        // BM_TaggerAlbumChoice looks up.
        const bool made
            = run(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                             "mandelbrot=size=500x500", "-frames:v", "1", w.cover})
              && run(QStringLiteral("ffmpeg"), {"-nostdin",
                                                "-v",
                                                "error",
                                                "-y",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "sine=frequency=440:duration=20",
                                                "-c:a",
                                                "libmp3lame",
                                                "-b:a",
                                                "128k",
                                                "-id3v2_version",
                                                "3",
                                                "-metadata",
                                                "title=Night Drive",
                                                "-metadata",
                                                "artist=Kay Loren",
                                                "-metadata",
                                                "album=Harbour Lights",
                                                w.original});
        w.coverImage = QImage(w.cover);
        QDir().mkpath(dir.filePath(QStringLiteral("album")));
        for (int i = 0; i < kFileCount; ++i)
            w.files << dir.filePath(
                QStringLiteral("album/track-%1.mp3").arg(i, 3, 10, QLatin1Char('0')));
        freshCopies(w);
        w.ready = made && !w.coverImage.isNull();
        return w;
    }();
    return space;
}

struct TaggerBenchTimes
{
    double wall = 0;
    double cpu = 0;
};

// Means by benchmark name, stored by measure and read by main for the ratios. A benchmark that was
// filtered out or skipped has no entry.
std::map<std::string, TaggerBenchTimes> &secondsPerRun()
{
    static std::map<std::string, TaggerBenchTimes> seconds;
    return seconds;
}

// This process's CPU time (every thread) plus that of its waited-for children.
double taggerBenchCpuSeconds()
{
    timespec own{};
    // The process clock already joins user and system time, while getrusage reports them apart,
    // hence two terms for the children. A child counts only once it has been waited for, which run
    // does before measure takes its second reading.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return double(own.tv_sec) + own.tv_nsec / 1e9 + seconds(children.ru_utime)
           + seconds(children.ru_stime);
}

// Calls write once per iteration on restored files and stores the mean wall and CPU seconds under
// name. write gets the workspace and returns false on failure.
template<typename Write>
void measure(benchmark::State &state, const char *name, Write write)
{
    Workspace &w = workspace();
    if (!w.ready) {
        state.SkipWithError("fixtures could not be made (ffmpeg)");
        return;
    }
    TaggerBenchTimes total;
    int runs = 0;
    for (auto _ : state) {
        // Restoring the 200 files stays out of the library's time, and the two clocks read below
        // start after it for the same reason.
        state.PauseTiming();
        freshCopies(w);
        state.ResumeTiming();
        const double cpuStart = taggerBenchCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!write(w)) {
            // Returning here skips the store at the end, so a failed run leaves no mean over fewer
            // iterations.
            state.SkipWithError("the writer failed");
            return;
        }
        total.wall
            += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total.cpu += taggerBenchCpuSeconds() - cpuStart;
        ++runs;
    }
    state.counters["files"] = kFileCount;
    state.counters["process_cpu_ms"] = total.cpu / runs * 1000;
    secondsPerRun()[name] = {total.wall / runs, total.cpu / runs};
}

void BM_TaggerAlbumChoice(benchmark::State &state)
{
    ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
    Workspace &w = workspace();
    // The controller is shared, so a repeated call finds the 200 files already there and skips
    // loading. This happens before measure and is not timed.
    if (w.ready && tagger.files().size() != kFileCount) {
        zv::UserDefaults &defaults = zv::UserDefaults::standard();
        defaults.setInteger(0, ZVArtworkDefaults::kImportLimit);
        defaults.setInteger(0, ZVArtworkDefaults::kTemplate);
        defaults.setBool(true, ZVArtworkDefaults::kTagAlbums);
        tagger.clear();
        tagger.addFileWithPath(QFileInfo(w.files.first()).path());
        tagger.fileLoadingQueue().waitUntilAllOperationsAreFinished();
        // No event loop is running here, so calls waiting for the main thread are run by hand
        // before the records are counted.
        zv::processPendingMainThreadCalls();
    }
    if (tagger.albumRecords(QStringLiteral("Harbour Lights")).size() != kFileCount) {
        state.SkipWithError("the album's files did not load");
        return;
    }
    // The candidate carries the decoded image and is marked as loaded, so reading the PNG is not
    // part of the timed work.
    auto candidate = std::make_shared<ZVArtworkSearchResult>(QUrl(), QSizeF(500, 500));
    candidate->setImage(w.coverImage);
    candidate->setHasLoadedImage(true);
    measure(state, "tagger", [&](const Workspace &) {
        tagger.chooseResult(candidate);
        // The clock in measure may stop only when the queued writes are done, not when
        // chooseResult returns.
        tagger.savingQueue().waitUntilAllOperationsAreFinished();
        return true;
    });
}

// One Python process gets the cover and then all 200 paths, so the interpreter's start is paid
// once per iteration and is part of the measured time.
void BM_MutagenScript(benchmark::State &state)
{
    measure(state, "mutagen", [](const Workspace &w) {
        return run(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral(ZV_BENCH_SCRIPT_DIR "/mutagen_cover.py"), w.cover}
                       + w.files);
    });
}

void BM_MutagenScriptWithFsync(benchmark::State &state)
{
    measure(state, "mutagen+fsync", [](const Workspace &w) {
        return run(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral(ZV_BENCH_SCRIPT_DIR "/mutagen_cover.py"),
                               QStringLiteral("--fsync"), w.cover}
                       + w.files);
    });
}

// UseRealTime reports wall time, since the main thread's CPU time would miss work done in a queue
// or a child process. Iterations(5) fixes the count, so each mean covers five runs.
BENCHMARK(BM_TaggerAlbumChoice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MutagenScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MutagenScriptWithFsync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    // Has to be set before QApplication is constructed, which picks the platform plugin; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto &seconds = secondsPerRun();
    const auto tagger = seconds.find("tagger");
    // Tagger time over peer time for the chosen field, so below 1 the tagger was quicker: 600 ms
    // against 800 ms gives 0.75. The result is -1 when either row is missing or the peer's time is
    // not positive; the >= 0 tests below keep that from being recorded.
    const auto ratio = [&](const char *peer, double TaggerBenchTimes::*time) {
        const auto it = seconds.find(peer);
        if (tagger == seconds.end() || it == seconds.end() || it->second.*time <= 0)
            return -1.0;
        return tagger->second.*time / it->second.*time;
    };
    for (const char *peer : {"mutagen", "mutagen+fsync"}) {
        const auto it = seconds.find(peer);
        if (tagger != seconds.end() && it != seconds.end())
            std::printf("tagger / %s: wall %.2f (%.1f ms against %.1f ms), CPU %.2f (%.1f ms "
                        "against %.1f ms) for %d files\n",
                        peer, ratio(peer, &TaggerBenchTimes::wall), tagger->second.wall * 1000,
                        it->second.wall * 1000, ratio(peer, &TaggerBenchTimes::cpu),
                        tagger->second.cpu * 1000, it->second.cpu * 1000, kFileCount);
    }
    if (ratio("mutagen", &TaggerBenchTimes::wall) >= 0)
        recordBenchRatio("album cover choice, 200 MP3 files", "the same cover by mutagen",
                         ratio("mutagen", &TaggerBenchTimes::wall), 1.0);
    if (ratio("mutagen+fsync", &TaggerBenchTimes::wall) >= 0)
        recordBenchRatio("album cover choice, 200 MP3 files (informative)",
                         "mutagen with an fsync per file",
                         ratio("mutagen+fsync", &TaggerBenchTimes::wall), 1.0);
    // Done while app still exists; it is destroyed when main returns.
    zv::OperationQueue::cancelAndDrainAllQueues();
    return 0;
}
