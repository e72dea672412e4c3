// Exporting a crate of 10,000 track entries to a crate file (building the order items,
// archiving, writing through a save file) and importing it (reading, unarchiving with the
// limits for outside input, collecting the order items; no store requests), against Python's
// plistlib dumping and loading the same file's property list, each measured in the same run.
// The counters "ratio_to_plistlib" are our time divided by plistlib's (medians).
#include "ZVCrateExportController.h"
#include "ZVCrateImportController.h"

#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "support/BenchSummary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// Sets the size of the crate that entries() builds, and importSeconds() checks each read against
// the same number, so both sides follow a change here. The row titles in main() spell the count
// out as text.
constexpr int kEntries = 10000;
// Filled by main() before the benchmarks run, since the crate file's path is built from it.
QString gFolder;
// Export pairs are added through runBenchPair(), import pairs by hand in the benchmark loop;
// main() reads both after the runs.
BenchPairs gExports;
BenchPairs gImports;

// Builds tracks that repeat their releases and artists as a real crate would. Track 1234, for
// example, gets release 234 (1234 % 500) and artist 434 (1234 % 800, identifier 700434).
QList<ZVCrateExportController::Entry> entries()
{
    QList<ZVCrateExportController::Entry> made;
    // Release objects are shared: each of the 500 is referenced by 20 tracks, and all of them
    // point to one label.
    QList<ZVReleasePtr> releases;
    auto label = std::make_shared<ZVLabel>();
    label->setIdentifier(900001);
    label->setName(QStringLiteral("Deep Winter Records"));
    for (int i = 0; i < 500; ++i) {
        auto release = std::make_shared<ZVRelease>();
        release->setIdentifier(300000 + i);
        release->setName(QStringLiteral("Release %1").arg(i));
        release->setLabel(label);
        release->setPrice(5.99);
        releases.append(release);
    }
    for (int i = 0; i < kEntries; ++i) {
        auto track = std::make_shared<ZVTrack>();
        track->setIdentifier(1000000 + i);
        track->setName(QStringLiteral("Track %1").arg(i));
        track->setMixName(QStringLiteral("Original Mix"));
        track->setPrice(1.49);
        track->setPriceUSD(1.49);
        // Unlike the releases, a performer object is made for each track, so equal identifiers
        // here belong to separate objects.
        auto performer = std::make_shared<ZVPerformer>();
        performer->setIdentifier(700000 + i % 800);
        performer->setName(QStringLiteral("Artist %1").arg(i % 800));
        performer->setRef(QStringLiteral("Artist"));
        track->setPerformers({performer});
        track->setReleaseInfo(releases[i % releases.size()]);
        made.append({ZVCrateExportController::Kind::Track, track, QStringLiteral("mp3")});
    }
    return made;
}

// The time covers building the data as well as writing it. A failed write is only reported on
// stderr, and the elapsed time is still returned.
double exportSeconds(const QList<ZVCrateExportController::Entry> &items, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray data = ZVCrateExportController::crateFileData(QStringLiteral("Bench"), items);
    QSaveFile file(path);
    // The order matters: commit() is reached only after every byte was accepted, and QSaveFile
    // puts the new file in place of the old one only then.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        std::fprintf(stderr, "the crate file was not written\n");
    return timer.nsecsElapsed() / 1e9;
}

double importSeconds(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QString name;
    QList<ZVOrderItemPtr> items;
    // The count is compared too, so a read that succeeds with fewer or more items is also
    // reported.
    if (!ZVCrateImportController::readCrateFile(path, &name, &items) || items.size() != kEntries)
        std::fprintf(stderr, "the crate file was not read whole\n");
    return timer.nsecsElapsed() / 1e9;
}

// plistlib's median times to load the file and to dump it back to another file (in the
// interpreter's own clock: its start is not counted).
std::pair<double, double> plistlibSeconds(const QString &path, int runs)
{
    QProcess python;
    // Each round loads before it dumps, because the dump writes the value just loaded. It goes to
    // a file with ".py" appended, leaving the measured crate file untouched. The median is the
    // element at runs // 2: index 0 for one run, index 2 for five.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib, sys, time\n"
                                 "path, runs = sys.argv[1], int(sys.argv[2])\n"
                                 "loads, dumps = [], []\n"
                                 "for _ in range(runs):\n"
                                 "    t = time.perf_counter()\n"
                                 "    with open(path, 'rb') as f: value = plistlib.load(f)\n"
                                 "    loads.append(time.perf_counter() - t)\n"
                                 "    t = time.perf_counter()\n"
                                 "    with open(path + '.py', 'wb') as f: plistlib.dump(value, f, "
                                 "fmt=plistlib.FMT_BINARY)\n"
                                 "    dumps.append(time.perf_counter() - t)\n"
                                 "print(sorted(loads)[runs // 2], sorted(dumps)[runs // 2])\n"),
                  path, QString::number(runs)});
    // Waits up to five minutes. The script prints only at its end, so a missing interpreter, an
    // exception or a timeout leaves no pair of numbers, and the result is {0, 0}.
    python.waitForFinished(300000);
    const QList<QByteArray> words = python.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 2)
        return {0, 0};
    return {words[0].toDouble(), words[1].toDouble()};
}

void BM_CrateFileOf10000Entries(benchmark::State &state)
{
    const QList<ZVCrateExportController::Entry> items = entries();
    const QString path = gFolder + QStringLiteral("/bench.crate");
    // Writes the file once untimed, because plistlib needs it to exist if it goes first.
    exportSeconds(items, path);
    int pair = 0;
    for (auto _ : state) {
        // Ours (export, then import of what it wrote) and plistlib take turns going first.
        double exported = -1;
        double imported = -1;
        double loaded = -1;
        // Only the export time is returned for the pair; the import time leaves through the
        // captured variable.
        const auto ours = [&] {
            exported = exportSeconds(items, path);
            imported = importSeconds(path);
            return exported;
        };
        // Turns the zeros of a failed plistlib run into -1, so that they are not taken for very
        // fast times.
        const auto peer = [&] {
            const auto [load, dump] = plistlibSeconds(path, 1);
            loaded = load > 0 ? load : -1;
            return dump > 0 ? dump : -1;
        };
        // The load time is checked separately because peer() returns only the dump time. Leaving
        // here also keeps an unmatched import time out of gImports.
        if (!runBenchPair(gExports, pair++, ours, peer) || loaded < 0) {
            state.SkipWithError("plistlib did not answer");
            return;
        }
        gImports.ours.push_back(imported);
        gImports.peer.push_back(loaded);
        // The time the benchmark itself reports is the export alone; the import shows only in its
        // counter.
        state.SetIterationTime(exported);
    }
    state.counters["export_ratio_to_plistlib"] = gExports.ratio();
    state.counters["import_ratio_to_plistlib"] = gImports.ratio();
}
// A fixed iteration count stops the library from making trial runs to find one, which would add
// their own pairs to the global sets.
BENCHMARK(BM_CrateFileOf10000Entries)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kBenchMinimumPairs);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    // Lives until main() returns, then removes the crate file and the redirected settings, data
    // and cache folders.
    QTemporaryDir home;
    // The environment is set before QApplication is constructed, so that Qt starts with the
    // temporary folders and needs no display.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gFolder = home.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gExports.ratio() > 0) {
        recordBenchPairs("crate export, 10,000 entries", "plistlib dump", gExports, 1.0);
        recordBenchPairs("crate import, 10,000 entries", "plistlib load", gImports, 1.0);
    }
    return 0;
}
