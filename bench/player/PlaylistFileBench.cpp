// Saving and loading a "Playlist.data" of 1,000 rows, against Python's plistlib writing and
// reading the same file in the same run (inside one Python process, so its start-up is not
// counted), in CPU time. plistlib's load only parses the file into dictionaries and lists; ours
// also resolves the keyed archive's objects into the playlist's rows. So the load is measured
// twice: the parse alone (the file read into property-list values, what plistlib does) is
// the row compared with plistlib, and the whole load is reported beside it.
#include "ZVPerformer.h"
#include "ZVPlayer.h"
#include "ZVPlayerHistory.h"
#include "ZVPlaylist.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "support/BenchmarkPairs.h"

#include "foundation/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 1000;
constexpr int kPythonRepetitions = 20;

const char *const kPlistlibScript = R"(
import json, plistlib, sys, time
source, target, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = plistlib.load(open(source, 'rb'))
start = time.process_time()
for _ in range(repetitions):
    with open(target, 'wb') as f:
        plistlib.dump(data, f, fmt=plistlib.FMT_BINARY)
dump = (time.process_time() - start) / repetitions
start = time.process_time()
for _ in range(repetitions):
    with open(source, 'rb') as f:
        plistlib.load(f)
load = (time.process_time() - start) / repetitions
print(json.dumps({'dump': dump, 'load': load}))
)";

std::map<std::string, double> &secondsPerRun()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

ZVPerformerPtr performer(const QString &name, const QString &ref)
{
    auto p = std::make_shared<ZVPerformer>();
    p->setName(name);
    p->setRef(ref);
    return p;
}

// A playlist of kRows tracks, each with its performers and release, in a folder of its own.
struct Fixture
{
    QTemporaryDir dir;
    ZVPlayerHistory history{dir.filePath(ZVPlayerHistory::kFileName)};
    ZVPlayer player{[](const QUrl &, zv::Error *) { return std::unique_ptr<zv::Movie>(); },
                    &history};
    std::unique_ptr<ZVPlaylist> playlist;

    Fixture()
    {
        playlist = std::make_unique<ZVPlaylist>(player, dir.filePath(ZVPlaylistFilename));
        playlist->setMaxHistory(kRows);
        for (int i = 0; i < kRows; ++i) {
            auto release = std::make_shared<ZVRelease>();
            release->setIdentifier(300000 + i / 10);
            release->setName(QStringLiteral("Release %1").arg(i / 10));
            auto track = std::make_shared<ZVTrack>();
            track->setIdentifier(1000000 + i);
            track->setName(QStringLiteral("Track number %1").arg(i));
            track->setMixName(QStringLiteral("Extended Mix"));
            track->setUrl(QStringLiteral("https://media.example/previews/%1.mp3").arg(i));
            track->setPerformers(
                {performer(QStringLiteral("Artist %1").arg(i % 37), QStringLiteral("Artist")),
                 performer(QStringLiteral("Remixer %1").arg(i % 11), QStringLiteral("Remixer"))});
            track->setReleaseInfo(release);
            playlist->addTrack(track);
        }
        playlist->save();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// CPU seconds of the calling thread (the peer's are its process's): the machine may be
// busy with other work, which wall time would count.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template<class F>
void timed(benchmark::State &state, const char *name, F &&body)
{
    double total = 0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        body();
        total += threadCpuSeconds() - start;
    }
    secondsPerRun()[name] = total / double(state.iterations());
}

void BM_PlaylistSave(benchmark::State &state)
{
    Fixture &f = fixture();
    timed(state, "save", [&] { benchmark::DoNotOptimize(f.playlist->save()); });
}

void BM_PlaylistLoad(benchmark::State &state)
{
    Fixture &f = fixture();
    timed(state, "load", [&] { benchmark::DoNotOptimize(f.playlist->load()); });
    if (f.playlist->items().size() != kRows)
        state.SkipWithError("the playlist did not read its rows back");
}

// The file read and parsed into property-list values, as plistlib.load does.
void BM_PlaylistParse(benchmark::State &state)
{
    Fixture &f = fixture();
    bool parsed = true;
    timed(state, "parse", [&] {
        QFile file(f.playlist->filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            parsed = false;
            return;
        }
        const QVariant value = zv::PropertyListSerialization::propertyListFromData(file.readAll());
        parsed = parsed && value.metaType() == QMetaType::fromType<QVariantMap>();
        benchmark::DoNotOptimize(value);
    });
    if (!parsed)
        state.SkipWithError("the playlist file was not parsed");
}

void BM_Plistlib(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QProcess python;
        python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(kPlistlibScript),
                      f.playlist->filePath(), f.dir.filePath(QStringLiteral("plistlib.data")),
                      QString::number(kPythonRepetitions)});
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            state.SkipWithError("plistlib failed");
            return;
        }
        const QJsonObject times = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        secondsPerRun()["plistlib dump"] = times.value(QStringLiteral("dump")).toDouble();
        secondsPerRun()["plistlib load"] = times.value(QStringLiteral("load")).toDouble();
    }
}

BENCHMARK(BM_PlaylistSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_PlaylistLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_PlaylistParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Plistlib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    QCoreApplication app(argc, argv);
    // The fixture's player refuses every track (it has no movies): not worth a line each.
    QLoggingCategory::setFilterRules(QStringLiteral("zarvel.player=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Ours (save and parse) and plistlib take turns going first, as pairs on the same cores;
    // the whole load runs once, for reference.
    BenchRunTimes reporter;
    auto &seconds = secondsPerRun();
    const auto run = [&](const char *pattern, std::initializer_list<const char *> names) {
        for (const char *name : names)
            seconds.erase(name);
        benchmark::RunSpecifiedBenchmarks(&reporter, pattern);
        for (const char *name : names)
            if (!seconds.count(name) || seconds.at(name) <= 0)
                return false;
        return true;
    };
    BenchPairs saves;
    BenchPairs parses;
    for (int pair = 0; pair < kBenchMinimumPairs; ++pair) {
        const auto ours = [&] { return run("^BM_Playlist(Save|Parse)/", {"save", "parse"}); };
        const auto peer = [&] { return run("^BM_Plistlib/", {"plistlib dump", "plistlib load"}); };
        if (!(pair % 2 == 0 ? ours() && peer() : peer() && ours()))
            break;
        saves.ours.push_back(seconds.at("save"));
        saves.peer.push_back(seconds.at("plistlib dump"));
        parses.ours.push_back(seconds.at("parse"));
        parses.peer.push_back(seconds.at("plistlib load"));
    }
    run("^BM_PlaylistLoad/", {"load"});
    benchmark::Shutdown();

    if (saves.ratio() > 0)
        recordBenchPairs("save a 1,000-row Playlist.data", "plistlib writing the same file", saves,
                         1.0);
    if (parses.ratio() > 0)
        recordBenchPairs("parse a 1,000-row Playlist.data", "plistlib reading the same file",
                         parses, 1.0);
    // The whole load (parse, then the archive's objects made into rows) has no peer that
    // does the same; its ratio to plistlib's parse is printed for reference only.
    const auto load = seconds.find("load");
    const auto plistlibLoad = seconds.find("plistlib load");
    if (load != seconds.end() && plistlibLoad != seconds.end() && plistlibLoad->second > 0)
        std::printf("whole load (parse and rows) / plistlib reading = %.2f (%.2f ms against "
                    "%.2f ms; no goal)\n",
                    load->second / plistlibLoad->second, load->second * 1000,
                    plistlibLoad->second * 1000);
    return 0;
}
