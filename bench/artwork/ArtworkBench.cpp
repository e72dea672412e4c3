// Writing a 500 x 500 PNG cover into 200 files, half MP3 and half MP4: the tagger's save
// against kid3-cli and a mutagen script doing the same work, each on fresh copies of the same
// files. And an album's cover at real sizes: a JPEG of about 500 KB dropped on 12 six-minute
// MP3s at 320 kbit/s (half of them with room in their tag, half without): the JPEG decoded
// once and the cover saved into each file as the tagger's album step does it (the files side
// by side, each tag kept before and after for undo), against the mutagen script writing the
// same PNG into fresh copies of the same files with an fsync after each, as alternating pairs.
// The one-file-at-a-time save and Qt's own PNG encoding are measured beside it, for the profile.
#include "AlbumWrites.h"
#include "CoverPng.h"
#include "ZVAudioFileMetadata.h"

#include "support/BenchSummary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The count is even, so the i % 2 choice in workspace() gives 100 MP3 and 100 MP4 files.
constexpr int kFileCount = 200;

// One per process, held by workspace(). Every path lies inside dir, which deletes the folder when
// it is destroyed, so the paths hold only as long as the Workspace itself.
struct Workspace
{
    QTemporaryDir dir;
    // The two masters are only copied from; the writers work on the paths in files. A writer that
    // touched a master would spoil all later runs.
    QString original;
    QString originalMP4;
    // The same cover twice: the path goes to the external programs, the decoded coverImage to the
    // tagger, which therefore doesn't read the PNG in its timed part.
    QString cover;
    QImage coverImage;
    QStringList files;
    bool ready = false;
};

// Runs a program to its end and says whether it succeeded. A program that can't be started, runs
// over ten minutes, crashes or returns a code other than 0 gives false. Its error output goes
// straight to this program's own, so a failing ffmpeg or script explains itself on the terminal.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(600000))
        return false;
    // The exit code means something only after a normal exit, so the status is tested first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The first call makes the fixtures and later calls return the same ones. measure() calls this
// before its loop, so the ffmpeg runs are in no timing.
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
        // The && chain above stops at the first failing ffmpeg, but the code goes on here; a
        // missing or unreadable PNG gives a null image, which also leaves ready false.
        w.coverImage = QImage(w.cover);
        // Names run from track-000.mp3 and track-001.m4a to track-199.m4a. The files don't exist
        // yet: freshCopies() creates them and picks the master by the suffix.
        for (int i = 0; i < kFileCount; ++i)
            w.files << dir.filePath(QStringLiteral("track-%1.%2")
                                        .arg(i, 3, 10, QLatin1Char('0'))
                                        .arg(i % 2 ? QStringLiteral("m4a") : QStringLiteral("mp3")));
        w.ready = made && !w.coverImage.isNull();
        return w;
    }();
    return space;
}

// Puts every file back to its state before any cover was written, so that each run starts from the
// small cover and not from the result of the run before.
void freshCopies(const Workspace &w)
{
    for (const QString &file : w.files) {
        // QFile::copy never overwrites, so the old file has to go first. In the first run there is
        // nothing to remove and the failure doesn't matter.
        QFile::remove(file);
        QFile::copy(file.endsWith(QLatin1String(".m4a")) ? w.originalMP4 : w.original, file);
    }
}

// Mean seconds per run under each writer's name, filled by measure() and read by main(). A name is
// present only if its benchmark ran to the end, and that is how main() knows which ratios it can
// form.
std::map<std::string, double> &secondsPerRun()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

// The common frame of the three 200-file benchmarks: write(w) does one whole run over w.files and
// returns false on failure. A failed fixture or run ends the benchmark with an error and enters no
// time.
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
        // Copying 200 files is kept out of the library's time here, and out of the clock below by
        // starting that one after the copies.
        state.PauseTiming();
        freshCopies(w);
        state.ResumeTiming();
        // A clock beside the library's own, because main() needs the seconds after all benchmarks
        // are over to form the ratios.
        const auto start = std::chrono::steady_clock::now();
        if (!write(w)) {
            state.SkipWithError("the writer failed");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    state.counters["files"] = kFileCount;
    // A mean, not a median: with five runs totalling 4 s the entry is 0.8 s.
    secondsPerRun()[name] = total / runs;
}

// Saves the files one after another in this process, handing each the same decoded image. The two
// peers' times also hold the start of their process and the reading of the PNG.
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
    // Looked up on the PATH first, so that a machine without the program gets a message saying
    // what to install instead of a plain writer failure.
    if (QStandardPaths::findExecutable(QStringLiteral("kid3-cli")).isEmpty()) {
        state.SkipWithError("kid3-cli is not installed (apt-get install kid3-cli)");
        return;
    }
    measure(state, "kid3-cli", [](const Workspace &w) {
        // One process takes all 200 files, so its start is paid once per run. The commands are
        // carried out in the order given: the picture is set, then saved. The cover's path sits in
        // single quotes inside kid3's own command text.
        return run(QStringLiteral("kid3-cli"),
                   QStringList{QStringLiteral("-c"),
                               QStringLiteral("set picture:'%1' ''").arg(w.cover),
                               QStringLiteral("-c"), QStringLiteral("save")}
                       + w.files);
    });
}

// The script gets the cover's path first, then the files. It is called without --fsync here,
// unlike in the album benchmark.
void BM_MutagenScript(benchmark::State &state)
{
    measure(state, "mutagen", [](const Workspace &w) {
        return run(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral(ZV_BENCH_SCRIPT_DIR "/mutagen_cover.py"), w.cover}
                       + w.files);
    });
}

// The album of the cover drop at real sizes.
constexpr int kAlbumTracks = 12;

// The album's counterpart of Workspace, with the same rule: the paths are good only while dir
// lives.
struct Album
{
    QTemporaryDir dir;
    QString jpeg;
    QString png; // the JPEG's image as the tagger encodes it: what the peer writes
    // The two masters hold the same audio and texts and differ in the free room in their tag;
    // freshAlbum() alternates between them.
    QString plain;
    QString padded;
    QStringList files;
    bool ready = false;
};

// Made once, on the first call, which BM_AlbumCoverRealSizes makes before its loop.
Album &album()
{
    static Album space = [] {
        Album a;
        const QDir dir(a.dir.path());
        a.jpeg = dir.filePath(QStringLiteral("cover.jpg"));
        a.png = dir.filePath(QStringLiteral("cover.png"));
        a.plain = dir.filePath(QStringLiteral("plain.mp3"));
        a.padded = dir.filePath(QStringLiteral("padded.mp3"));
        // A photograph-like picture of 1400 x 1400 (noise over a test card) near 500 KB.
        const bool made
            = run(QStringLiteral("ffmpeg"),
                  {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1400x1400",
                   "-vf", "noise=alls=24:allf=u", "-frames:v", "1", "-q:v", "4", a.jpeg})
              && run(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                      "anoisesrc=d=360:c=pink:a=0.3", "-ac", "2", "-c:a", "libmp3lame", "-b:a",
                      "320k", "-id3v2_version", "3", "-metadata", "title=Night Drive",
                      "-metadata", "artist=Kay Loren", "-metadata", "album=Harbour Lights",
                      a.plain})
              && QFile::copy(a.plain, a.padded)
              // The same track with 64 KB of room in its tag, as many taggers leave it.
              && run(QStringLiteral("/usr/bin/python3"),
                     {"-c",
                      "import sys; from mutagen.id3 import ID3; t = ID3(sys.argv[1]); "
                      "t.save(sys.argv[1], v2_version=3, padding=lambda info: 65536)",
                      a.padded});
        const QImage image(a.jpeg);
        QFile png(a.png);
        // Encoded here, outside every timing, so the peer is given a finished PNG, while our side
        // decodes the JPEG and encodes the PNG within its measured time.
        const QByteArray pngBytes = CoverPng::encode(image);
        // Comparing the count written with the size catches a short write, such as on a full disk,
        // which would hand the peer a broken cover.
        const bool encoded = !pngBytes.isEmpty() && png.open(QIODevice::WriteOnly)
                             && png.write(pngBytes) == pngBytes.size();
        // Closing flushes the buffered bytes, so the size printed below and the file the peer
        // reads are complete.
        png.close();
        // Counted from 1 with two digits: "01 - Track.mp3" to "12 - Track.mp3".
        for (int i = 0; i < kAlbumTracks; ++i)
            a.files << dir.filePath(
                QStringLiteral("%1 - Track.mp3").arg(i + 1, 2, 10, QLatin1Char('0')));
        a.ready = made && encoded;
        std::printf("album: JPEG %lld KB, its PNG %lld KB, tracks of %lld KB (%lld KB with "
                    "room)\n",
                    QFileInfo(a.jpeg).size() / 1024, QFileInfo(a.png).size() / 1024,
                    QFileInfo(a.plain).size() / 1024, QFileInfo(a.padded).size() / 1024);
        return a;
    }();
    return space;
}

// Tracks at even indexes come from the plain master and those at odd ones from the padded, six of
// each. Both sides call this before starting their timer.
void freshAlbum(const Album &a)
{
    for (int i = 0; i < a.files.size(); ++i) {
        QFile::remove(a.files.at(i));
        QFile::copy(i % 2 ? a.padded : a.plain, a.files.at(i));
    }
    ::sync(); // neither side's syncs write out the other's copies
}

// Filled by BM_AlbumCoverRealSizes and read again by main() for the run's table, hence outside the
// function.
BenchPairs gAlbumPairs;
// Both sides wait on a disk that other work shares: more pairs than the least.
constexpr int kAlbumPairs = 11;

// The tagger's album step: each file's tag kept, the cover saved, the new tag kept.
bool saveAlbum(const QStringList &files, const QImage &image)
{
    // Atomic because the writes may run on several threads at once. They only ever store false, so
    // their order doesn't matter, and one failure marks the whole album as failed while the other
    // files are still written.
    std::atomic<bool> saved = true;
    QList<AlbumWrites::Write> writes;
    // The file name and image are captured by value, which for these Qt types shares the data
    // instead of copying the pixels. The flag is captured by reference, so this relies on
    // AlbumWrites::run() returning only when all writes are done.
    for (const QString &file : files)
        writes.append({file, [&saved, file, image] {
                           ZVAudioFileMetadata metadata(file);
                           metadata.setAlbumArtwork(image);
                           // Has to be read before save() changes the file, or the old tag could
                           // no longer be brought back.
                           const auto before = ZVAudioFileMetadata::mp3TagSnapshot(file);
                           // The order of the tests matters: without the old tag nothing is saved,
                           // and the new tag is read only after a successful save. Both snapshots
                           // are dropped here; they are taken for their cost.
                           if (!before || !metadata.save()
                               || !ZVAudioFileMetadata::mp3TagSnapshot(file))
                               saved = false;
                       }});
    AlbumWrites::run(writes);
    return saved;
}

// Measures the pairs inside the loop, then takes our side apart after it, where the library no
// longer counts time. The library's own time also covers the making of fresh copies, so the
// counters are the figures to read.
void BM_AlbumCoverRealSizes(benchmark::State &state)
{
    Album &a = album();
    if (!a.ready) {
        state.SkipWithError("the album could not be made (ffmpeg, mutagen)");
        return;
    }
    std::vector<double> decoding, encoding, qtEncoding, oneByOne;
    // Returns the seconds of one album drop, or -1 if a file could not be written.
    auto ours = [&] {
        freshAlbum(a);
        QElapsedTimer timer;
        timer.start();
        const QImage image(a.jpeg); // a new image each time: no encoding of an earlier drop
        // The timer runs on after this reading, so the decoding is noted separately and also
        // remains part of the total: 20 ms of decoding and 300 ms of saving would give 320 ms.
        decoding.push_back(timer.nsecsElapsed() / 1e9);
        return saveAlbum(a.files, image) ? timer.nsecsElapsed() / 1e9 : -1.0;
    };
    // The time runs from starting the Python process to its exit, so the interpreter's start
    // counts too.
    auto peer = [&] {
        freshAlbum(a);
        QElapsedTimer timer;
        timer.start();
        const bool ok = run(QStringLiteral("/usr/bin/python3"),
                            QStringList{QStringLiteral(ZV_BENCH_SCRIPT_DIR "/mutagen_cover.py"),
                                        QStringLiteral("--fsync"), a.png}
                                + a.files);
        return ok ? timer.nsecsElapsed() / 1e9 : -1.0;
    };
    for (auto _ : state) {
        if (!runBenchPairs(gAlbumPairs, kAlbumPairs, ours, peer)) {
            state.SkipWithError("a writer failed");
            return;
        }
    }
    // Where our time goes: the JPEG's decoding, the PNG's encoding (once per album; Qt's own
    // encoder beside it), the files written one after another rather than side by side.
    const QImage image(a.jpeg);
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        CoverPng::encode(image);
        encoding.push_back(timer.nsecsElapsed() / 1e9);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Restarted after the buffer is open, so that only the encoding is timed.
        timer.restart();
        image.save(&buffer, "PNG");
        qtEncoding.push_back(timer.nsecsElapsed() / 1e9);
        state.counters["qt_png_kb"] = double(bytes.size()) / 1024;
    }
    for (int i = 0; i < 3; ++i) {
        freshAlbum(a);
        // Decoded before the timer starts, and no tag snapshots are taken below. To compare
        // one_by_one_ms with ours_ms, allow for the decoding and the snapshots that only the
        // latter holds.
        const QImage fresh(a.jpeg);
        QElapsedTimer timer;
        timer.start();
        for (const QString &file : a.files) {
            ZVAudioFileMetadata metadata(file);
            metadata.setAlbumArtwork(fresh);
            metadata.save();
        }
        oneByOne.push_back(timer.nsecsElapsed() / 1e9);
    }
    // Seconds become milliseconds in all the _ms counters. jpeg_decode_ms is a part of ours_ms,
    // not an addition to it.
    state.counters["ours_ms"] = BenchPairs::median(gAlbumPairs.ours) * 1000;
    state.counters["mutagen_ms"] = BenchPairs::median(gAlbumPairs.peer) * 1000;
    state.counters["jpeg_decode_ms"] = BenchPairs::median(decoding) * 1000;
    state.counters["png_encode_ms"] = BenchPairs::median(encoding) * 1000;
    state.counters["png_kb"] = double(QFileInfo(a.png).size()) / 1024;
    state.counters["qt_png_encode_ms"] = BenchPairs::median(qtEncoding) * 1000;
    state.counters["one_by_one_ms"] = BenchPairs::median(oneByOne) * 1000;
    std::printf("album cover: ours %.0f ms, mutagen %.0f ms, ratio %.2f (pairs' spread "
                "%.2f-%.2f)\n",
                BenchPairs::median(gAlbumPairs.ours) * 1000,
                BenchPairs::median(gAlbumPairs.peer) * 1000, gAlbumPairs.ratio(),
                gAlbumPairs.low(), gAlbumPairs.high());
}

// Wall time is reported because the peers work in child processes, whose CPU time this process's
// own doesn't show. The fixed five iterations are the runs that secondsPerRun() averages.
BENCHMARK(BM_TaggerSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Kid3Cli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MutagenScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// A single iteration, as the repeating is done inside it by the kAlbumPairs pairs.
BENCHMARK(BM_AlbumCoverRealSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Comes before any thread or child process is started: on Linux these inherit the CPU affinity
    // in force at that moment.
    pinBenchCores();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize() has taken out the options it knows, so whatever is left is a mistyped one, and
    // the program stops before the slow fixtures are made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto &seconds = secondsPerRun();
    const auto tagger = seconds.find("tagger");
    // The tagger's time is missing if its benchmark was filtered out or failed; then there is
    // nothing to compare and the peers' times are left unprinted.
    if (tagger != seconds.end()) {
        // A ratio below 1 means the tagger was faster: 0.6 s against 0.8 s prints 0.75. A peer
        // without a time, such as kid3-cli where it isn't installed, is passed over.
        for (const char *other : {"kid3-cli", "mutagen"}) {
            const auto it = seconds.find(other);
            if (it != seconds.end() && it->second > 0)
                std::printf("tagger / %s: %.2f (%.1f ms against %.1f ms for %d files)\n", other,
                            tagger->second / it->second, tagger->second * 1000, it->second * 1000,
                            kFileCount);
        }
        // Only the ratio to mutagen is recorded; the one to kid3-cli is just printed above.
        const auto mutagen = seconds.find("mutagen");
        if (mutagen != seconds.end() && mutagen->second > 0)
            recordBenchRatio("cover writes, 200 MP3 and MP4 files", "the same covers by mutagen",
                             tagger->second / mutagen->second, 1.0);
    }
    // Keeps the album's row out of the table when its benchmark gave no usable pairs, for instance
    // because a filter left it out.
    if (gAlbumPairs.ratio() > 0)
        recordBenchPairs("album cover: a 500 KB JPEG into 12 six-minute MP3s at 320 kbit/s",
                         "mutagen writing its PNG, an fsync per file", gAlbumPairs, 1.5);
    return 0;
}
