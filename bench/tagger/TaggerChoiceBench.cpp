// Choosing a 500 x 500 cover for an album of 200 MP3 files in the artwork tagger, until its
// saving queue has written them all, against a mutagen script writing the same cover into
// fresh copies of the same files in one run.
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
#include <map>
#include <string>

namespace {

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
        QFile::remove(file);
        QFile::copy(w.original, file);
    }
}

Workspace &workspace()
{
    static Workspace space = [] {
        Workspace w;
        const QDir dir(w.dir.path());
        w.original = dir.filePath(QStringLiteral("original.mp3"));
        w.cover = dir.filePath(QStringLiteral("cover.png"));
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

void BM_TaggerAlbumChoice(benchmark::State &state)
{
    ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
    Workspace &w = workspace();
    if (w.ready && tagger.files().size() != kFileCount) {
        zv::UserDefaults &defaults = zv::UserDefaults::standard();
        defaults.setInteger(0, ZVArtworkDefaults::kImportLimit);
        defaults.setInteger(0, ZVArtworkDefaults::kTemplate);
        defaults.setBool(true, ZVArtworkDefaults::kTagAlbums);
        tagger.clear();
        tagger.addFileWithPath(QFileInfo(w.files.first()).path());
        tagger.fileLoadingQueue().waitUntilAllOperationsAreFinished();
        zv::processPendingMainThreadCalls();
    }
    if (tagger.albumRecords(QStringLiteral("Harbour Lights")).size() != kFileCount) {
        state.SkipWithError("the album's files did not load");
        return;
    }
    auto candidate = std::make_shared<ZVArtworkSearchResult>(QUrl(), QSizeF(500, 500));
    candidate->setImage(w.coverImage);
    candidate->setHasLoadedImage(true);
    measure(state, "tagger", [&](const Workspace &) {
        tagger.chooseResult(candidate);
        tagger.savingQueue().waitUntilAllOperationsAreFinished();
        return true;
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

BENCHMARK(BM_TaggerAlbumChoice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MutagenScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto &seconds = secondsPerRun();
    const auto tagger = seconds.find("tagger");
    const auto mutagen = seconds.find("mutagen");
    if (tagger != seconds.end() && mutagen != seconds.end() && mutagen->second > 0) {
        std::printf("tagger / mutagen: %.2f (%.1f ms against %.1f ms for %d files)\n",
                    tagger->second / mutagen->second, tagger->second * 1000, mutagen->second * 1000,
                    kFileCount);
        recordBenchRatio("album cover choice, 200 MP3 files", "the same cover by mutagen",
                         tagger->second / mutagen->second, 1.0);
    }
    zv::OperationQueue::cancelAndDrainAllQueues();
    return 0;
}
